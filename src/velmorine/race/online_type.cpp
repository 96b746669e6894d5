/*
 * Counts laps through the shared rule but hands the win to the race controller instead of calling
 * doWinAction itself; an expired clock is an ordinary loss.
 */
#include "velmorine/race/online_type.hpp"

#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/online_race_controller.hpp"

namespace velmorine {

void OnlineType::gameStart() { writeStartProgress(); }

void OnlineType::checkWin() {
  if (passedLapsCount < GameManager::instance().getCurrentLevel().neededCheckpointsCount) return;
  if (OnlineRaceController* controller = OnlineRaceController::current()) {
    // winGame must set isGameFinished before it returns, or lapPositionEvent adds the lap bonus
    // afterwards.
    controller->winGame();
    return;
  }
  engine::log::error("Online race won, but no race controller is present to end it");
}

void OnlineType::timerFinished() { GameManager::instance().doDeathAction("TIME OUT"); }

void OnlineType::enterPositionEvent(std::string_view info) { lapPositionEvent(info); }

}  // namespace velmorine
