/*
 * Binds the names used in scene and template data to the driving component types. Each
 * registration pairs a quoted name with a class, and some add a function that copies authored
 * fields from a FieldReader into the new component. Types registered without such a function take
 * no authored fields here.
 */
#include "velmorine/driving/register_driving.hpp"

#include "engine/core/component_registry.hpp"
#include "velmorine/driving/input/input_manager.hpp"
#include "velmorine/driving/input/tilt_input.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/players/online_player_script.hpp"
#include "velmorine/driving/players/robot_player_script.hpp"
#include "velmorine/driving/session/game_play_controller.hpp"
#include "velmorine/driving/session/online_positions_manager.hpp"
#include "velmorine/driving/track/checkpoint_born_position_script.hpp"
#include "velmorine/driving/track/checkpoint_script.hpp"
#include "velmorine/driving/track/finish_position_script.hpp"
#include "velmorine/driving/track/position_animation_script.hpp"
#include "velmorine/driving/track/security_point_script.hpp"
#include "velmorine/driving/track/water_script.hpp"

namespace velmorine {

void registerDrivingComponents() {
  using engine::ComponentRegistry;
  using engine::FieldReader;
  // The quoted name is what the data refers to: renaming the class leaves scenes intact, while
  // changing the string cuts off the data that uses the old one.
  ComponentRegistry::add<InputManager>("InputManager");
  ComponentRegistry::add<TiltInput>("TiltInput");
  ComponentRegistry::add<GamePlayController>(
      "GamePlayController",
      [](GamePlayController& c, FieldReader& f) { f.field("gyroscope", c.gyroscope); });
  ComponentRegistry::add<OnlinePositionsManager>("OnlinePositionsManager");
  // The three player scripts are registered by their concrete types; the abstract base they share
  // has no entry of its own.
  ComponentRegistry::add<HumanPlayerScript>("HumanPlayerScript");
  ComponentRegistry::add<OnlinePlayerScript>("OnlinePlayerScript");
  ComponentRegistry::add<RobotPlayerScript>("RobotPlayerScript");

  ComponentRegistry::add<CheckpointBornPositionScript>(
      "CheckpointBornPositionScript", [](CheckpointBornPositionScript& c, FieldReader& f) {
        // The prefab is the one field in this function read through required; the two below go
        // through field.
        f.required("checkpointPrefab", c.checkpointPrefab);
        f.field("nearPositions", c.nearPositions).field("isStarter", c.isStarter);
      });
  ComponentRegistry::add<CheckpointScript>(
      "CheckpointScript", [](CheckpointScript& c, FieldReader& f) {
        f.field("timeToAdd", c.timeToAdd).field("flyAnimation", c.flyAnimation);
      });
  ComponentRegistry::add<FinishPositionScript>("FinishPositionScript");
  ComponentRegistry::add<SecurityPointScript>("SecurityPointScript");
  ComponentRegistry::add<PositionAnimationScript>(
      "PositionAnimationScript", [](PositionAnimationScript& c, FieldReader& f) {
        // Keys and members are tied only by this line, so a new authored field needs its own entry
        // here as well as a member in the class.
        f.field("scaleSize", c.scaleSize).field("scaleSpeed", c.scaleSpeed);
      });
  ComponentRegistry::add<WaterScript>("WaterScript");
}

}  // namespace velmorine
