#pragma once
// Level word "lap": finish the level's number of laps before the count-down runs out; each lap
// that does not end the race adds the level's checkPointTimeToAdd to the clock.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class LapType : public AbstractType {
 public:
  void gameStart(RaceSession& race) override;
  RaceVerdict checkWin(const RaceSession& race) override;
  RaceVerdict timerFinished(RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
  int calculateLevelStars(const RaceSession& race) override;
};

}  // namespace velmorine
