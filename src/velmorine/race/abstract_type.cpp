#include "velmorine/race/abstract_type.hpp"

#include <string>

#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/race_sounds.hpp"

namespace velmorine {

void AbstractType::writeProgress(int count, int target) {
  GameManager& game = GameManager::instance();
  game.checkPointInfo = std::to_string(count) + "/" + std::to_string(target);
  game.noteSplit(count);
}

void AbstractType::writeStartProgress() {
  writeProgress(0, GameManager::instance().getCurrentLevel().neededCheckpointsCount);
}

void AbstractType::lapPositionEvent(std::string_view info) {
  GameManager& game = GameManager::instance();
  if (info == "securitypoint") {
    passedSecurityPositionCount += 1;
    return;
  }
  if (info != "finish") return;
  // Fewer than two security points: the start line, or a lap that skipped the track.
  if (passedSecurityPositionCount < 2) return;
  playCheckPointSound();
  passedLapsCount += 1;
  passedSecurityPositionCount = 0;
  writeProgress(passedLapsCount, game.getCurrentLevel().neededCheckpointsCount);
  checkWin();
  // The bonus of the winning lap is never added: the stars count the time left at the win.
  if (!game.isGameFinished) game.timerTime += game.getCurrentLevel().checkPointTimeToAdd;
}

int AbstractType::timedLevelStars() {
  GameManager& game = GameManager::instance();
  const double left = game.timerTime;
  const double good = game.getCurrentLevel().goodFinishTime;
  if (left >= good) return 3;
  if (good * 0.65 <= left) return 2;  // product and comparison in double precision
  return 1;
}

}  // namespace velmorine
