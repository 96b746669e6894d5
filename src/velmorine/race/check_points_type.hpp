#pragma once
// Level word "checkpoints": pass the level's number of checkpoints before the count-down runs
// out. Each checkpoint adds its own bonus to the clock before it reports, so the last one counts
// towards the stars.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class CheckPointsType : public AbstractType {
 public:
  int passedCheckpointsCount = 0;

  void gameStart(RaceSession& race) override;
  RaceVerdict checkWin(const RaceSession& race) override;
  RaceVerdict timerFinished(RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
  int calculateLevelStars(const RaceSession& race) override;
};

}  // namespace velmorine
