#include "velmorine/race/racing_type.hpp"

#include "engine/core/time.hpp"
#include "velmorine/race/race_session.hpp"

namespace velmorine {

RaceVerdict RacingType::timerFinished(RaceSession&) { return RaceVerdict::TimeOut; }

RaceVerdict RacingType::enterPositionEvent(RaceSession& race, std::string_view info) {
  if (info != "finish") return RaceVerdict::None;
  race.noteSplit(1);
  return RaceVerdict::Win;
}

int RacingType::calculateLevelStars(const RaceSession& race) {
  // Game time stands still while paused, so paused time never counts.
  const float elapsed = engine::Time::time() - race.gameStartTime;
  const float good = race.level.goodFinishTime;
  if (elapsed <= good) return 3;
  if (elapsed <= good * 1.25f) return 2;  // single precision
  return 1;
}

}  // namespace velmorine
