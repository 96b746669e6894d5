/*
 * Sets an absolute rotation each frame, so no error builds up: roll 0.5 gives -35 degrees, and
 * without input the wheel is centred.
 */
#include "velmorine/ui/race/steering_wheel_script.hpp"

#include "engine/core/transform.hpp"
#include "engine/math/quat.hpp"
#include "velmorine/driving/input/input_manager.hpp"

namespace velmorine {

void SteeringWheelScript::update() {
  const InputManager* input = InputManager::linked(input_);
  const float roll = input ? input->controls.roll : 0.0f;
  transform().setRotation(engine::Quat::euler(0, 0, -kMaxAngle * roll));
}

}  // namespace velmorine
