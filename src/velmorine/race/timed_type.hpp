#pragma once
// What the count-down modes share (checkpoints, lap and through it online): the progress text
// starts at "0/needed", the count-down reaching 0 loses the race, and a win's stars come from the
// time left on the clock.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class TimedType : public AbstractType {
 public:
  void gameStart(RaceSession& race) override { writeStartProgress(race); }
  RaceVerdict timerFinished(RaceSession&) override { return RaceVerdict::TimeOut; }
  int calculateLevelStars(const RaceSession& race) override { return timedLevelStars(race); }
};

}  // namespace velmorine
