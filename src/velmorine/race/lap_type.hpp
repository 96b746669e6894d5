#pragma once
// Level word "lap": finish the level's number of laps before the count-down runs out; each lap
// that does not end the race adds the level's checkPointTimeToAdd to the clock.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class LapType : public AbstractType {
 public:
  void gameStart() override;
  void checkWin() override;
  void timerFinished() override;
  void registerCheckpoint() override {}
  void enterPositionEvent(std::string_view info) override;
  int calculateLevelStars() override;
};

}  // namespace velmorine
