#pragma once
// The reverse pedal's press feedback: each frame the local scale covers a fixed fraction of the
// way to its target, 0.3 toward 0.8 of the authored scale while reversing
// (the player's reverse at 1), 0.4 back toward the authored scale otherwise, so the pedal eases
// in and out over a few frames.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class InputManager;

class ReversePedalScript : public engine::Component {
 public:
  static constexpr float kPressFraction = 0.3f;
  static constexpr float kReleaseFraction = 0.4f;

  engine::Vec3 scale{1, 1, 1};  // the authored local scale, stored when first active

  void start() override;
  void update() override;

 private:
  engine::Ref<InputManager> input_;
};

}  // namespace velmorine
