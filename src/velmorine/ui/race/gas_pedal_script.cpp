/*
 * Chooses the scale afresh each frame from the stored authored one, so repeated presses never
 * compound.
 */
#include "velmorine/ui/race/gas_pedal_script.hpp"

#include "engine/core/transform.hpp"

namespace velmorine {

void GasPedalScript::update() {
  transform().setLocalScale(pressed(&DriverControls::forward) ? scale * kPressedScale : scale);
}

}  // namespace velmorine
