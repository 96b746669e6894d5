#pragma once
// The lights of one frame, as the mesh shaders take them: the main light (the sun) and at most one
// more directional light (a lightning flash, say), and the point lights nearest a viewer, at most
// kMaxPointLights, each with its colour already scaled by its intensity. Works headless.
#include <vector>

#include "engine/math/vec.hpp"

namespace engine {

class Light;

struct FrameLights {
  static constexpr int kMaxDirectional = 2;
  static constexpr int kMaxPointLights = 4;

  struct Directional {
    Vec3 direction;  // unit, the way the light travels
    Vec3 color;      // colour x intensity
  };
  struct Point {
    Vec3 position;
    float range = 1;
    Vec3 color;
  };

  // directional[0] is the main light; when there is none it is black and `ambient` is white, so
  // an unlit scene shows its colours as they are.
  std::vector<Directional> directional;
  std::vector<Point> points;
  Color ambient;
  // What the extra directional lights add to the sky's colours (a flash lights up the clouds).
  Vec3 skyBoost;

  // Gathers the enabled lights; point lights whose reach does not include `viewer` still count,
  // the nearest first.
  static FrameLights gather(const std::vector<Light*>& lights, Light* mainLight, Vec3 viewer,
                            Color ambient);
};

}  // namespace engine
