#pragma once
// Scene data for driving: the line a mission's robots and the autopilot follow (DrivingRoute),
// and the street graph of a city (StreetNetwork) that the autopilot plans over.
// DrivingRoute fields: "points" (array of [x, y, z] in the object's frame), "closed", "jump"
// (take it without lifting), "grip" (m/s² of cornering the line is planned with), "maxSpeed"
// (m/s; a jump's run-up speed), "speeds" (m/s, one per point, 0 for none: the speed the line
// asks for from that point on, as a jump's run-up does).
// StreetNetwork fields: "nodes" (intersections, [x, y, z]), "edges" (node index pairs, flat).
#include <vector>

#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"
#include "velmorine/driving/autopilot/route_path.hpp"

namespace velmorine {

class DrivingRoute : public engine::Component {
 public:
  std::vector<engine::Vec3> points;
  bool closed = false;
  bool jump = false;
  float grip = 7.0f;
  float maxSpeed = 90.0f;
  std::vector<float> speeds;

  // The line in world space.
  RoutePath path() const;
  // The active route nearest to `position` (null when the scene has none).
  static DrivingRoute* nearestTo(engine::Vec3 position);
};

class StreetNetwork : public engine::Component {
 public:
  std::vector<engine::Vec3> nodes;
  std::vector<int> edges;

  // The streets from `from` to `to`: from, the intersections between, to, and on past it. The
  // walk starts at the nearest intersection straight ahead of `heading` that is at least
  // `minAhead` metres away (a turn closer than the car can slow for is not taken), and never
  // turns back from there toward where the car came from. A goal between two intersections is
  // reached from whichever end of its street is nearer by the streets; one ahead on the car's
  // own street, before that intersection, directly.
  std::vector<engine::Vec3> plan(engine::Vec3 from, engine::Vec3 heading, engine::Vec3 to,
                                 float minAhead = 0) const;
  int nearestNode(engine::Vec3 p) const;
  static StreetNetwork* find();
};

void registerRouteTypes();

}  // namespace velmorine
