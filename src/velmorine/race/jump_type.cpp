/*
 * The "finish" event alone wins; other position events leave the race running, and a finished
 * timer loses it.
 */
#include "velmorine/race/jump_type.hpp"

namespace velmorine {

RaceVerdict JumpType::timerFinished(RaceSession&) { return RaceVerdict::TimeOut; }

RaceVerdict JumpType::enterPositionEvent(RaceSession&, std::string_view info) {
  return info == "finish" ? RaceVerdict::Win : RaceVerdict::None;
}

}  // namespace velmorine
