/*
 * Eases from the current scale, not the authored one, so steps shrink near the target: from 1,
 * pressing gives 0.94, then 0.898, approaching 0.8. A missing input manager counts as released.
 */
#include "velmorine/ui/race/reverse_pedal_script.hpp"

#include "engine/core/transform.hpp"
#include "velmorine/driving/input/input_manager.hpp"

namespace velmorine {

void ReversePedalScript::start() { scale = transform().localScale(); }

void ReversePedalScript::update() {
  const InputManager* input = InputManager::linked(input_);
  const bool pressed = input && input->controls.reverse == 1;
  const engine::Vec3 target = pressed ? scale * 0.8f : scale;
  const float fraction = pressed ? kPressFraction : kReleaseFraction;
  transform().setLocalScale(engine::lerp(transform().localScale(), target, fraction));
}

}  // namespace velmorine
