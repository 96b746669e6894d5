#pragma once
// Turns the steering-wheel image with the smoothed steering value: each frame the object's
// rotation is -70 * the player's roll degrees about z (full right turns it 70 degrees clockwise
// for a camera looking along +z).
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace velmorine {

class InputManager;

class SteeringWheelScript : public engine::Component {
 public:
  static constexpr float kMaxAngle = 70;

  void update() override;

 private:
  engine::Ref<InputManager> input_;
};

}  // namespace velmorine
