#pragma once
// The race clock, on a 3D text object of the race display. It counts GameManager::timerTime down
// (levels with a time limit) or up (all others) once per physics step, from the scene's first
// step on, and reports a count-down that passes 0 to GameManager (again at every later step; the
// game manager absorbs repeats). Each frame it writes the clock text, or "" for levels that track
// no time, into the TextMesh of its object (only when the text changed).
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/text_mesh.hpp"

namespace velmorine {

class TimerScript : public engine::Component {
 public:
  // Fixed when the component first becomes active: the level's clock starts above 0.
  bool isDownTimer = false;
  // The 3D text of the same object, found when first active; a missing one is logged and the
  // clock goes on without display.
  engine::Ref<engine::TextMesh> textMesh;

  // The clock text last written.
  const std::string& clockText() const { return clockText_; }

  void start() override;
  void fixedUpdate() override;
  void update() override;

 private:
  std::string clockText_;
};

}  // namespace velmorine
