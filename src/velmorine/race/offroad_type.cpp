/*
 * Keeps two counts, one raised by registration and one by driving through, and compares them when
 * the car finishes.
 */
#include "velmorine/race/offroad_type.hpp"

#include "velmorine/race/race_session.hpp"
#include "velmorine/race/race_sounds.hpp"

namespace velmorine {

RaceVerdict OffroadType::checkWin(const RaceSession&) {
  // With none registered, 0 >= 0 holds and the first finish wins.
  return passedCheckpointsCount >= registeredCheckpointsCount ? RaceVerdict::Win
                                                              : RaceVerdict::None;
}

RaceVerdict OffroadType::timerFinished(RaceSession&) { return RaceVerdict::TimeOut; }

void OffroadType::registerCheckpoint(RaceSession& race) {
  registeredCheckpointsCount += 1;
  // The passed count is unchanged here, so the text gets its new target but no split is added.
  race.writeProgress(passedCheckpointsCount, registeredCheckpointsCount);
}

RaceVerdict OffroadType::enterPositionEvent(RaceSession& race, std::string_view info) {
  if (info == "checkpoint") {
    playCheckPointSound();
    passedCheckpointsCount += 1;
    race.writeProgress(passedCheckpointsCount, registeredCheckpointsCount);
  } else if (info == "finish") {
    // Finishing too early gives None, not a loss, so the race goes on.
    return checkWin(race);
  }
  return RaceVerdict::None;
}

}  // namespace velmorine
