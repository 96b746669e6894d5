#pragma once
// A scene-authored route: waypoint objects named "Waypoint 1", "Waypoint 2", ... as direct
// children of the controller's object, and an arrow that faces the current one. Driving a
// "Player"-tagged car through any waypoint moves the target on by one; the call after the last
// target removes the arrow and the route. Missing waypoints are created at the origin (logged).
// Scene data fields: "WaypointArrow" (object reference), "AutoFindArrow", "TotalWaypoints",
// "Waypoints" (array of object references).
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace velmorine {

class WaypointController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> WaypointArrow;
  bool AutoFindArrow = false;
  engine::Ref<engine::GameObject> CurrentWaypoint;
  int TotalWaypoints = 0;
  std::vector<engine::Ref<engine::GameObject>> Waypoints;
  engine::Ref<engine::GameObject> newWaypoint;
  std::string newWaypointName;
  int nextWP = 0;

  void start() override;
  void update() override;
  bool onMessage(std::string_view name) override;

  void CalculateWaypoints();
  void ChangeTarget();

  // How a created waypoint gets its trigger volume (a box collider set as a trigger); installed
  // by the module that owns colliders. Without one the created waypoint has no volume.
  using TriggerMaker = void (*)(engine::GameObject& waypoint);
  static void setTriggerMaker(TriggerMaker maker);

  static void registerType();
};

// One waypoint of a route; reports "Player" cars entering its trigger volume to the controller.
class Waypoint : public engine::Component {
 public:
  engine::Ref<engine::GameObject> controller;

  void start() override;
  void onTriggerEnter(const engine::TriggerEnter& other) override;

  static void registerType();
};

}  // namespace velmorine
