#pragma once
// The tilt-sensing component: the device's roll angle in degrees, tilting clockwise (as the
// player sees the screen) negative. It takes the angle at which the player holds the device when
// the race starts as zero. Whether there is a gyroscope at all is the input backend's word
// (Input::gyroEnabled: a device with a sensor, or a script that tilts); without one, tilt
// steering gives no target and the steering keeps its last one.
#include "engine/core/component.hpp"

namespace velmorine {

class TiltInput : public engine::Component {
 public:
  // Roll relative to the holding angle, degrees (not yet normalised to -180..180).
  float roll() const;
  float zeroAngle() const { return zeroAngle_; }
  // Takes the current angle as the new zero.
  void calibrate();

  void start() override;

 private:
  float zeroAngle_ = 0;
};

}  // namespace velmorine
