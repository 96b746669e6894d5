#pragma once
// What a driver asks of one car: a plain value kept in the race session for each car
// (RaceSession::controlsOf), written by whoever drives the car (the player's input sampler for
// the player's car) and read each frame by the car's player script, which turns it into the
// vehicle's steering, pedals and assists. The one-shot commands are counts of presses
// since the previous pass, so none is lost however short, and each reader sees a press once.
#include <algorithm>
#include <cmath>

namespace velmorine {

struct DriverControls {
  float roll = 0;        // smoothed steering, -1 full left .. +1 full right
  float forward = 0;     // gas pedal, 0..1
  float reverse = 0;     // reverse pedal (a brake while rolling forward), 0..1
  float handBrake = 0;   // 0..1
  bool esp = true;       // steering assist and steering limit
  bool abs = true;       // brake assist
  bool tc = true;        // traction control
  int switchCamera = 0;  // next-camera-view presses of this pass
  int refresh = 0;       // repair-and-reset presses of this pass

  bool operator==(const DriverControls&) const = default;
};

// The car reads its analogue controls in steps of 1/kControlSteps (far finer than any input
// gives), so that what it read can be written down and given back exactly.
inline constexpr int kControlSteps = 4096;

// `value` clamped to lo..hi and rounded to the car's input resolution (NaN reads as 0).
inline float quantizeControl(float value, float lo, float hi) {
  if (!(value == value)) return 0;
  return std::round(std::clamp(value, lo, hi) * kControlSteps) / kControlSteps;
}

// The controls as the car reads them.
inline DriverControls quantized(DriverControls c) {
  c.roll = quantizeControl(c.roll, -1, 1);
  c.forward = quantizeControl(c.forward, 0, 1);
  c.reverse = quantizeControl(c.reverse, 0, 1);
  c.handBrake = quantizeControl(c.handBrake, 0, 1);
  c.switchCamera = std::max(c.switchCamera, 0);
  c.refresh = std::max(c.refresh, 0);
  return c;
}

}  // namespace velmorine
