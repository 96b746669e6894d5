#pragma once
// Level word "online": a lap race against the other player. Laps count as in LapType; the race
// is won through the race controller (OnlineRaceController::current), which also tells the other
// phone it lost. An online win records no stars.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class OnlineType : public AbstractType {
 public:
  void gameStart() override;
  void checkWin() override;
  void timerFinished() override;
  void registerCheckpoint() override {}
  void enterPositionEvent(std::string_view info) override;
  int calculateLevelStars() override { return 3; }
};

}  // namespace velmorine
