#pragma once
// Where a car that asks to be put back goes: the nearest point on the centre line of the scene's
// roads, heading along the road the way the car was facing (so a player repairing on the move
// carries on in the same direction).
#include <optional>

#include "engine/math/vec.hpp"

namespace velmorine {

struct RoadSpot {
  engine::Vec3 position;  // on the road's centre line
  float yawDegrees = 0;   // heading along the road
};

// Nothing when the scene has no road.
std::optional<RoadSpot> nearestRoadSpot(engine::Vec3 position, engine::Vec3 heading);

}  // namespace velmorine
