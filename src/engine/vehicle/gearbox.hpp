#pragma once
// A gearbox model for the engine sound and the rev counter: picks the gear from the driven
// wheels' speed (up- and down-shifts with hysteresis and a pause after each shift, reverse and
// neutral) and gives the engine speed.
#include <vector>

namespace engine {

struct GearboxSettings {
  float idleRpm = 900;
  float maxRpm = 7000;
  float upshiftRpm = 6000;    // shift up above this
  float downshiftRpm = 2800;  // shift down below this; far enough below the next gear's rpm
  std::vector<float> ratios{3.3f, 2.1f, 1.5f, 1.15f, 0.95f, 0.8f};
  float reverseRatio = 3.2f;
  float finalDrive = 4.2f;
  float shiftTime = 0.25f;  // seconds before the next shift
  float launchRpm = 2500;   // clutch slip: first and reverse gear rev this high under full throttle
};

class Gearbox {
 public:
  GearboxSettings settings;

  // wheelSpeed: driven wheels' angular speed in rad/s (negative backwards); throttle -1..1.
  void update(float wheelSpeed, float throttle, float dt);
  // -1 reverse, 0 neutral, 1.. forward gears.
  int gear() const { return gear_; }
  float rpm() const { return rpm_; }
  void reset();

 private:
  int gear_ = 0;
  float rpm_ = 0;
  float shiftTimer_ = 0;
};

}  // namespace engine
