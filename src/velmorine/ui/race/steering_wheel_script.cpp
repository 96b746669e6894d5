#include "velmorine/ui/race/steering_wheel_script.hpp"

#include "engine/core/transform.hpp"
#include "engine/math/quat.hpp"
#include "velmorine/driving/input/input_manager.hpp"

namespace velmorine {

void SteeringWheelScript::update() {
  transform().setRotation(engine::Quat::euler(0, 0, -kMaxAngle * InputManager::roll));
}

}  // namespace velmorine
