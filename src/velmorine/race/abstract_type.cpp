#include "velmorine/race/abstract_type.hpp"

#include "velmorine/race/race_session.hpp"
#include "velmorine/race/race_sounds.hpp"

namespace velmorine {

void AbstractType::writeStartProgress(RaceSession& race) {
  race.writeProgress(0, race.level.neededCheckpointsCount);
}

RaceVerdict AbstractType::lapPositionEvent(RaceSession& race, std::string_view info) {
  if (info == "securitypoint") {
    passedSecurityPositionCount += 1;
    return RaceVerdict::None;
  }
  if (info != "finish") return RaceVerdict::None;
  // Fewer than two security points: the start line, or a lap that skipped the track.
  if (passedSecurityPositionCount < 2) return RaceVerdict::None;
  playCheckPointSound();
  passedLapsCount += 1;
  passedSecurityPositionCount = 0;
  race.writeProgress(passedLapsCount, race.level.neededCheckpointsCount);
  const RaceVerdict verdict = checkWin(race);
  // The bonus of the winning lap is never added: the stars count the time left at the win.
  if (verdict != RaceVerdict::Win && !race.isGameFinished)
    race.timerTime += race.level.checkPointTimeToAdd;
  return verdict;
}

int AbstractType::timedLevelStars(const RaceSession& race) {
  const double left = race.timerTime;
  const double good = race.level.goodFinishTime;
  if (left >= good) return 3;
  if (good * 0.65 <= left) return 2;  // product and comparison in double precision
  return 1;
}

}  // namespace velmorine
