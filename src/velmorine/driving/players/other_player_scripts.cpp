// The online opponent's and the robots' player scripts.
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "velmorine/driving/players/online_player_script.hpp"
#include "velmorine/driving/players/robot_player_script.hpp"
#include "velmorine/race/race_session.hpp"

namespace velmorine {

void OnlinePlayerScript::awake() {
  lookUpVehicleModel();
  AbstractPlayerScript::awake();
}

void OnlinePlayerScript::setup() {
  // A single slot, unlike the robots' list below: a later online script replaces the earlier one.
  RaceSession::of(*this).onlinePlayerScript = this;
  gameObject().setLayer(engine::Layers::index("Default"));
}

void OnlinePlayerScript::doFixedUpdateExtraActions() {
  // Overwritten at each physics step, so a reader gets the latest step's position.
  RaceSession::of(*this).goalPosition = transform().position();
}

// Appends without looking for an existing entry, so a repeated setup lists the robot twice.
void RobotPlayerScript::setup() { RaceSession::of(*this).robotPayerScripts.push_back(this); }

}  // namespace velmorine
