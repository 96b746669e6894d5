#pragma once
// What a driver asks of one car: a plain value written by whoever drives the car (the player's
// input sampler for the player's car) and read each frame by the car's player script, which turns
// it into the vehicle's steering, pedals and assists. The one-shot commands are counts of presses
// since the previous pass, so none is lost however short, and each reader sees a press once.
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
};

}  // namespace velmorine
