/*
 * Decides a lap race from the laps passed, with position events handed to the inherited
 * lapPositionEvent.
 */
#include "velmorine/race/lap_type.hpp"

#include "velmorine/race/race_session.hpp"

namespace velmorine {

RaceVerdict LapType::checkWin(const RaceSession& race) {
  // Reaching the target is enough: with 3 laps needed, 2 gives None and 3 gives Win.
  return passedLapsCount >= race.level.neededCheckpointsCount ? RaceVerdict::Win
                                                              : RaceVerdict::None;
}

RaceVerdict LapType::enterPositionEvent(RaceSession& race, std::string_view info) {
  return lapPositionEvent(race, info);
}

}  // namespace velmorine
