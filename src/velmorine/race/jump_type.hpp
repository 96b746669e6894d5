#pragma once
// Level word "jump": drive, jump and reach the finish line; a win always gives 3 stars.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class JumpType : public AbstractType {
 public:
  void gameStart() override {}
  void checkWin() override {}
  void timerFinished() override;
  void enterPositionEvent(std::string_view info) override;
  int calculateLevelStars() override { return 3; }
};

}  // namespace velmorine
