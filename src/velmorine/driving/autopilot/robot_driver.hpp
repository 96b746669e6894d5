#pragma once
// Drives a robot car along its mission's route by writing the car's inputs each physics step
// (robots are not players). It starts when the human player's car is in the race and drives
// like the autopilot at its `skill` (see DrivingStyle), at `pace` of that, keeping `lane` metres
// right of the line. It gives way to the player: it moves over to the far side of the road while
// the player's car is beside it, and passes a slower player ahead (or follows where there is no
// room) as the autopilot passes slower cars, seen in time at its speed, never running into it. At
// creation it puts the whole car (its children's colliders too) on the root object's layer (and
// drops a "Player" tag), so a robot authored on a layer of its own never counts as the player.
// Scene data fields: "route" (the object carrying the DrivingRoute), "skill", "pace", "lane".
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "velmorine/driving/autopilot/path_follower.hpp"

namespace engine {
class GameObject;
class VehicleController;
}  // namespace engine

namespace velmorine {

class RobotDriver : public engine::Component {
 public:
  engine::Ref<engine::GameObject> route;
  float skill = 1.0f;
  float pace = 1.0f;
  float lane = 0;

  void awake() override;
  void start() override;
  void fixedUpdate() override;

  const PathFollower& follower() const { return follower_; }

 private:
  // Keeps clear of the player's car: room beside it, and it is traffic to pass or follow.
  void giveWay(float dt);

  PathFollower follower_;
  bool ready_ = false;
  // The car this drives, found once and held while it lives (fixedUpdate runs every step).
  engine::Ref<engine::VehicleController> car_;
};

void registerRobotDriver();

}  // namespace velmorine
