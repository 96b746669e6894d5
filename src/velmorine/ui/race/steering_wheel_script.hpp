#pragma once
// Turns the steering-wheel image with the smoothed steering value: each frame the object's
// rotation is -70 * InputManager::roll degrees about z (full right turns it 70 degrees clockwise
// for a camera looking along +z).
#include "engine/core/component.hpp"

namespace velmorine {

class SteeringWheelScript : public engine::Component {
 public:
  static constexpr float kMaxAngle = 70;

  void update() override;
};

}  // namespace velmorine
