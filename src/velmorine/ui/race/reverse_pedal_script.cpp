/*
 * Moves the pedal's local scale part of the way to its target each frame: from 1, a press gives
 * 0.94, then 0.898.
 */
#include "velmorine/ui/race/reverse_pedal_script.hpp"

#include "engine/core/transform.hpp"

namespace velmorine {

void ReversePedalScript::update() {
  const bool down = pressed(&DriverControls::reverse);
  const engine::Vec3 target = down ? scale * kPressedScale : scale;
  const float fraction = down ? kPressFraction : kReleaseFraction;
  transform().setLocalScale(engine::lerp(transform().localScale(), target, fraction));
}

}  // namespace velmorine
