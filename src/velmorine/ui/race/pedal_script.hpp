#pragma once
// What the race screen's pedals share: the authored local scale, stored when first active, and
// whether the player's control a pedal stands for is fully down (at 1). Each pedal says how its
// scale follows the press; a pressed pedal aims for kPressedScale of the authored scale.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"
#include "velmorine/race/driver_controls.hpp"

namespace velmorine {

class InputManager;

class PedalScript : public engine::Component {
 public:
  static constexpr float kPressedScale = 0.8f;

  engine::Vec3 scale{1, 1, 1};  // the authored local scale, stored when first active

  void start() override;

 protected:
  // Whether the player's `control` is at 1; false while there is no player input.
  bool pressed(float DriverControls::*control);

 private:
  engine::Ref<InputManager> input_;
};

}  // namespace velmorine
