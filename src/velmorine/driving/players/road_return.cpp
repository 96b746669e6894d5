/*
 * Scans the active scene's live roads for the centre-line sample closest to a position, then turns
 * that sample's direction into a yaw that agrees with the given heading.
 */
#include "velmorine/driving/players/road_return.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/road/spline_road.hpp"

namespace velmorine {

std::optional<RoadSpot> nearestRoadSpot(engine::Vec3 position, engine::Vec3 heading) {
  std::optional<engine::RoadSample> best;
  float bestDistance = 0;
  for (const auto& o : engine::Engine::instance().activeScene().objects()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    const auto* road = o->getComponent<engine::SplineRoad>();
    if (!road) continue;
    const auto samples = road->worldSamples();
    const int i = engine::nearestSample(samples, position);
    if (i < 0) continue;
    // Squared distances rank the same as real ones, so no root is needed.
    const float d = (samples[static_cast<std::size_t>(i)].position - position).lengthSquared();
    if (!best || d < bestDistance) {
      best = samples[static_cast<std::size_t>(i)];
      bestDistance = d;
    }
  }
  if (!best) return std::nullopt;
  engine::Vec3 along = best->forward;
  // Only the ground plane counts. Road (1,0,0) with heading (-1,0,0.2) gives -1, so the direction
  // flips and the yaw is -90.
  if (along.x * heading.x + along.z * heading.z < 0) along = along * -1.0f;
  return RoadSpot{best->position, std::atan2(along.x, along.z) * 57.29578f};
}

}  // namespace velmorine
