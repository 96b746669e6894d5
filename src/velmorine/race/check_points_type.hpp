#pragma once
// Level word "checkpoints": pass the level's number of checkpoints before the count-down runs
// out. Each checkpoint adds its own bonus to the clock before it reports, so the last one counts
// towards the stars.
#include "velmorine/race/timed_type.hpp"

namespace velmorine {

class CheckPointsType : public TimedType {
 public:
  int passedCheckpointsCount = 0;

  RaceVerdict checkWin(const RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
};

}  // namespace velmorine
