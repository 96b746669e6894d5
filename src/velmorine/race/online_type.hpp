#pragma once
// Level word "online": a lap race against the other player. Laps count as in LapType; the race
// is won through the race controller (winsThroughController), which also tells the other
// player it lost. An online win records no stars.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class OnlineType : public AbstractType {
 public:
  void gameStart(RaceSession& race) override;
  RaceVerdict checkWin(const RaceSession& race) override;
  RaceVerdict timerFinished(RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
  int calculateLevelStars(const RaceSession&) override { return 3; }
  bool winsThroughController() const override { return true; }
};

}  // namespace velmorine
