/*
 * Raises its target as checkpoints register and compares it with the passed count when a "finish"
 * event arrives.
 */
#include "velmorine/race/offroad_type.hpp"

#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/race_sounds.hpp"

namespace velmorine {

void OffroadType::checkWin() {
  if (passedCheckpointsCount >= registeredCheckpointsCount) GameManager::instance().doWinAction();
}

void OffroadType::timerFinished() { GameManager::instance().doDeathAction("TIME OUT"); }

void OffroadType::registerCheckpoint() {
  registeredCheckpointsCount += 1;
  // The target moves during the race: with 1 passed, a third registration turns the text from 1/2
  // into 1/3.
  writeProgress(passedCheckpointsCount, registeredCheckpointsCount);
}

void OffroadType::enterPositionEvent(std::string_view info) {
  if (info == "checkpoint") {
    playCheckPointSound();
    passedCheckpointsCount += 1;
    writeProgress(passedCheckpointsCount, registeredCheckpointsCount);
  } else if (info == "finish") {
    checkWin();
  }
}

}  // namespace velmorine
