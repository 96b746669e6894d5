/*
 * Counts checkpoint events and reports a win once the count reaches the level's target.
 */
#include "velmorine/race/check_points_type.hpp"

#include "velmorine/race/race_session.hpp"
#include "velmorine/race/race_sounds.hpp"

namespace velmorine {

RaceVerdict CheckPointsType::checkWin(const RaceSession& race) {
  return passedCheckpointsCount >= race.level.neededCheckpointsCount ? RaceVerdict::Win
                                                                     : RaceVerdict::None;
}

RaceVerdict CheckPointsType::enterPositionEvent(RaceSession& race, std::string_view info) {
  if (info != "checkpoint") return RaceVerdict::None;
  playCheckPointSound();
  // Counted before the check: with 3 needed, the third event returns Win. Later events return Win
  // again, which doWinAction absorbs.
  passedCheckpointsCount += 1;
  race.writeProgress(passedCheckpointsCount, race.level.neededCheckpointsCount);
  return checkWin(race);
}

}  // namespace velmorine
