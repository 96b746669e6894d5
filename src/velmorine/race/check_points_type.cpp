/*
 * Counts checkpoint events against the level's neededCheckpointsCount, turning the one that
 * reaches it into a win and an expired clock into a loss.
 */
#include "velmorine/race/check_points_type.hpp"

#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/race_sounds.hpp"

namespace velmorine {

void CheckPointsType::gameStart() { writeStartProgress(); }

void CheckPointsType::checkWin() {
  GameManager& game = GameManager::instance();
  if (passedCheckpointsCount >= game.getCurrentLevel().neededCheckpointsCount) game.doWinAction();
}

void CheckPointsType::timerFinished() { GameManager::instance().doDeathAction("TIME OUT"); }

void CheckPointsType::enterPositionEvent(std::string_view info) {
  if (info != "checkpoint") return;
  playCheckPointSound();
  passedCheckpointsCount += 1;
  // The progress is written before the win check, so a level of three checkpoints already shows
  // 3/3 when it is won.
  writeProgress(passedCheckpointsCount,
                GameManager::instance().getCurrentLevel().neededCheckpointsCount);
  checkWin();
}

int CheckPointsType::calculateLevelStars() { return timedLevelStars(); }

}  // namespace velmorine
