#pragma once
// Level word "lap": finish the level's number of laps before the count-down runs out; each lap
// that does not end the race adds the level's checkPointTimeToAdd to the clock.
#include "velmorine/race/timed_type.hpp"

namespace velmorine {

class LapType : public TimedType {
 public:
  RaceVerdict checkWin(const RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
};

}  // namespace velmorine
