#pragma once
// The race clock, on a 3D text object of the race display. It counts GameManager::timerTime down
// (levels with a time limit) or up (all others) once per physics step, from the scene's first
// step on, and reports a count-down that passes 0 to GameManager (again at every later step; the
// game manager absorbs repeats). Each frame it writes the clock text, or "" for levels that track
// no time.
#include <string>

#include "engine/core/component.hpp"

namespace velmorine {

class TimerScript : public engine::Component {
 public:
  // Fixed when the component first becomes active: the level's clock starts above 0.
  bool isDownTimer = false;

  // The text the display shows.
  const std::string& clockText() const { return clockText_; }

  void start() override;
  void fixedUpdate() override;
  void update() override;

 private:
  std::string clockText_;
};

}  // namespace velmorine
