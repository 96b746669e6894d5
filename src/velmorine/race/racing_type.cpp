#include "velmorine/race/racing_type.hpp"

#include "engine/core/time.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void RacingType::timerFinished() { GameManager::instance().doDeathAction("TIME OUT"); }

void RacingType::enterPositionEvent(std::string_view info) {
  if (info != "finish") return;
  GameManager::instance().noteSplit(1);
  GameManager::instance().doWinAction();
}

int RacingType::calculateLevelStars() {
  GameManager& game = GameManager::instance();
  // Game time stands still while paused, so paused time never counts.
  const float elapsed = engine::Time::time() - game.gameStartTime;
  const float good = game.getCurrentLevel().goodFinishTime;
  if (elapsed <= good) return 3;
  if (elapsed <= good * 1.25f) return 2;  // single precision
  return 1;
}

}  // namespace velmorine
