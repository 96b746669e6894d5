#pragma once
// A complete mode that no level word selects: counts the checkpoints that become active and wins
// at a "finish" once all of them were passed. The progress target is the registered count.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class OffroadType : public AbstractType {
 public:
  int registeredCheckpointsCount = 0;
  int passedCheckpointsCount = 0;

  void gameStart() override {}
  void checkWin() override;
  void timerFinished() override;
  void registerCheckpoint() override;
  void enterPositionEvent(std::string_view info) override;
  int calculateLevelStars() override { return timedLevelStars(); }
};

}  // namespace velmorine
