#pragma once
// The reverse pedal's press feedback: each frame the local scale covers a fixed fraction of the
// way to its target, 0.3 toward 0.8 of the authored scale while reversing
// (the player's reverse at 1), 0.4 back toward the authored scale otherwise, so the pedal eases
// in and out over a few frames.
#include "velmorine/ui/race/pedal_script.hpp"

namespace velmorine {

class ReversePedalScript : public PedalScript {
 public:
  static constexpr float kPressFraction = 0.3f;
  static constexpr float kReleaseFraction = 0.4f;

  void update() override;
};

}  // namespace velmorine
