// The online opponent's and the robots' player scripts.
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "velmorine/driving/players/online_player_script.hpp"
#include "velmorine/driving/players/robot_player_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void OnlinePlayerScript::awake() {
  lookUpVehicleModel();
  AbstractPlayerScript::awake();
}

void OnlinePlayerScript::setup() {
  GameManager::instance().session().onlinePlayerScript = this;
  gameObject().setLayer(engine::Layers::index("Default"));
}

void OnlinePlayerScript::doFixedUpdateExtraActions() {
  GameManager::instance().session().goalPosition = transform().position();
}

void RobotPlayerScript::setup() {
  GameManager::instance().session().robotPayerScripts.push_back(this);
}

}  // namespace velmorine
