#pragma once
// Level word "jump": drive, jump and reach the finish line; a win always gives 3 stars.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class JumpType : public AbstractType {
 public:
  void gameStart(RaceSession&) override {}
  RaceVerdict timerFinished(RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
  int calculateLevelStars(const RaceSession&) override { return 3; }
};

}  // namespace velmorine
