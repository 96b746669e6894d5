/*
 * Measures roll as the difference from a zero angle taken at start and at each calibrate().
 */
#include "velmorine/driving/input/tilt_input.hpp"

#include "engine/input/input.hpp"

namespace velmorine {

float TiltInput::roll() const { return engine::Input::gyroRoll() - zeroAngle_; }

void TiltInput::calibrate() { zeroAngle_ = engine::Input::gyroRoll(); }

void TiltInput::start() { calibrate(); }

}  // namespace velmorine
