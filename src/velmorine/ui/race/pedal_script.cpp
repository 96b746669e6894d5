/*
 * Stores the authored scale once, before any press changes it, and reads the player's control
 * through a member pointer.
 */
#include "velmorine/ui/race/pedal_script.hpp"

#include "engine/core/transform.hpp"
#include "velmorine/driving/input/input_manager.hpp"

namespace velmorine {

void PedalScript::start() { scale = transform().localScale(); }

bool PedalScript::pressed(float DriverControls::*control) {
  const InputManager* input = InputManager::linked(input_);
  // The comparison is exact: a control at 0.99 does not count as pressed.
  return input && input->controls.*control == 1;
}

}  // namespace velmorine
