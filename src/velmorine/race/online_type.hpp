#pragma once
// Level word "online": a lap race against the other player. Laps count as in LapType; the race
// is won through the race controller (winsThroughController), which also tells the other
// player it lost. An online win records no stars.
#include "velmorine/race/lap_type.hpp"

namespace velmorine {

class OnlineType : public LapType {
 public:
  int calculateLevelStars(const RaceSession&) override { return 3; }
  bool winsThroughController() const override { return true; }
};

}  // namespace velmorine
