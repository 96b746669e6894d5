#pragma once
// A complete mode that no level word selects: counts the checkpoints that become active and wins
// at a "finish" once all of them were passed. The progress target is the registered count.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class OffroadType : public AbstractType {
 public:
  int registeredCheckpointsCount = 0;
  int passedCheckpointsCount = 0;

  void gameStart(RaceSession&) override {}
  RaceVerdict checkWin(const RaceSession& race) override;
  RaceVerdict timerFinished(RaceSession& race) override;
  void registerCheckpoint(RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
  int calculateLevelStars(const RaceSession& race) override { return timedLevelStars(race); }
};

}  // namespace velmorine
