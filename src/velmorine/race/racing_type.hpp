#pragma once
// Level word "racing": race the robots to the finish line. The player's own "finish" wins; the
// robots' places are never looked at. Stars come from the race time since awakeGame.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class RacingType : public AbstractType {
 public:
  void gameStart(RaceSession&) override {}
  RaceVerdict timerFinished(RaceSession& race) override;
  RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) override;
  int calculateLevelStars(const RaceSession& race) override;
};

}  // namespace velmorine
