#include "velmorine/race/lap_type.hpp"

#include "velmorine/race/race_session.hpp"

namespace velmorine {

void LapType::gameStart(RaceSession& race) { writeStartProgress(race); }

RaceVerdict LapType::checkWin(const RaceSession& race) {
  return passedLapsCount >= race.level.neededCheckpointsCount ? RaceVerdict::Win
                                                              : RaceVerdict::None;
}

RaceVerdict LapType::timerFinished(RaceSession&) { return RaceVerdict::TimeOut; }

RaceVerdict LapType::enterPositionEvent(RaceSession& race, std::string_view info) {
  return lapPositionEvent(race, info);
}

int LapType::calculateLevelStars(const RaceSession& race) { return timedLevelStars(race); }

}  // namespace velmorine
