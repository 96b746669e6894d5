#pragma once
// The tilt-sensing component: the device's roll angle in degrees, tilting clockwise (as the
// player sees the screen) negative. It switches the gyroscope on and takes the angle at which the
// player holds the device when the race starts as zero.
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
