/*
 * Compares the gas with exactly 1 each frame, so a partial value or a missing input manager leaves
 * the pedal at its authored size.
 */
#include "velmorine/ui/race/gas_pedal_script.hpp"

#include "engine/core/transform.hpp"
#include "velmorine/driving/input/input_manager.hpp"

namespace velmorine {

void GasPedalScript::start() { scale = transform().localScale(); }

void GasPedalScript::update() {
  const InputManager* input = InputManager::linked(input_);
  const bool pressed = input && input->controls.forward == 1;
  transform().setLocalScale(pressed ? scale * 0.8f : scale);
}

}  // namespace velmorine
