#include "engine/render/frame_lights.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/render/light.hpp"

namespace engine {
namespace {

Vec3 scaled(const Light& l) { return Vec3{l.color.r, l.color.g, l.color.b} * l.intensity; }

// How much of an extra directional light's colour reaches the sky.
constexpr float kSkyShare = 0.35f;

}  // namespace

FrameLights FrameLights::gather(const std::vector<Light*>& lights, Light* mainLight, Vec3 viewer,
                                Color ambient) {
  FrameLights out;
  out.ambient = mainLight ? ambient : Color{1, 1, 1, 1};
  if (mainLight)
    out.directional.push_back({mainLight->direction().normalized(), scaled(*mainLight)});
  else
    out.directional.push_back({Vec3{0.3f, -1, 0.4f}.normalized(), Vec3{}});
  std::vector<std::pair<float, const Light*>> points;
  for (const Light* l : lights) {
    if (l == mainLight || l->intensity <= 0) continue;
    if (l->type == LightType::Directional) {
      if (int(out.directional.size()) == kMaxDirectional) continue;
      out.directional.push_back({l->direction().normalized(), scaled(*l)});
      out.skyBoost = out.skyBoost + scaled(*l) * kSkyShare;
    } else {
      Vec3 d = l->transform().position() - viewer;
      // Distance to the edge of the light's reach: a wide light far away can matter more than a
      // small one nearby.
      points.push_back({d.length() - l->range, l});
    }
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [distance, l] : points) {
    if (int(out.points.size()) == kMaxPointLights) break;
    out.points.push_back({l->transform().position(), l->range, scaled(*l)});
  }
  return out;
}

}  // namespace engine
