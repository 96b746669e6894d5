/*
 * Binds the base class's shared lap counting and timed star rule to a win through doWinAction and
 * a loss on time.
 */
#include "velmorine/race/lap_type.hpp"

#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void LapType::gameStart() { writeStartProgress(); }

// Reached from lapPositionEvent after each counted lap.
void LapType::checkWin() {
  GameManager& game = GameManager::instance();
  if (passedLapsCount >= game.getCurrentLevel().neededCheckpointsCount) game.doWinAction();
}

void LapType::timerFinished() { GameManager::instance().doDeathAction("TIME OUT"); }

void LapType::enterPositionEvent(std::string_view info) { lapPositionEvent(info); }

int LapType::calculateLevelStars() { return timedLevelStars(); }

}  // namespace velmorine
