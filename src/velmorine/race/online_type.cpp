/*
 * Runs the online race on lap counts: the start writes the progress text, and position events go
 * through lapPositionEvent.
 */
#include "velmorine/race/online_type.hpp"

#include "velmorine/race/race_session.hpp"

namespace velmorine {

void OnlineType::gameStart(RaceSession& race) { writeStartProgress(race); }

RaceVerdict OnlineType::checkWin(const RaceSession& race) {
  // With 2 laps needed, the second gives Win; a higher count would still win.
  return passedLapsCount >= race.level.neededCheckpointsCount ? RaceVerdict::Win
                                                              : RaceVerdict::None;
}

RaceVerdict OnlineType::timerFinished(RaceSession&) { return RaceVerdict::TimeOut; }

RaceVerdict OnlineType::enterPositionEvent(RaceSession& race, std::string_view info) {
  return lapPositionEvent(race, info);
}

}  // namespace velmorine
