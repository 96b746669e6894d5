/*
 * Turns the driven wheels' speed and the throttle into a gear and an engine speed. Each update
 * picks the gear first, works out the engine speed that gear calls for, then moves the kept rpm
 * towards it, so the result depends on the calls before it.
 */
#include "engine/vehicle/gearbox.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/index.hpp"
#include "engine/math/vec.hpp"

namespace engine {
namespace {
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * kPi);
constexpr float kStandingRpm = 20;  // wheel rpm below which the car counts as standing
}  // namespace

void Gearbox::reset() {
  gear_ = 0;
  rpm_ = settings.idleRpm;
  shiftTimer_ = 0;
}

// At 60 rad/s the wheels turn at about 573 rpm. First gear gives 573 * 3.3 * 4.2 = 7941, above
// 6000, so second is taken and gives 5053, well clear of the downshift at 2800.
void Gearbox::update(float wheelSpeed, float throttle, float dt) {
  if (!std::isfinite(wheelSpeed)) wheelSpeed = 0;
  if (!std::isfinite(throttle)) throttle = 0;
  const float wheelRpm = wheelSpeed * kRadPerSecToRpm;
  const int top = int(settings.ratios.size());
  // Stopping at exactly 0 is what lets the shift test below compare with ==.
  shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
  if (rpm_ < settings.idleRpm) rpm_ = settings.idleRpm;

  // The tests are in order of precedence, so two of them lead to neutral apart.
  if (top == 0) {  // NOLINT(bugprone-branch-clone)
    gear_ = 0;
  } else if (wheelRpm < -kStandingRpm || (throttle < -0.05f && wheelRpm < kStandingRpm)) {
    // Negative throttle while still rolling forwards is braking and keeps the forward gear.
    gear_ = -1;
  } else if (std::fabs(wheelRpm) <= kStandingRpm && std::fabs(throttle) <= 0.05f) {
    gear_ = 0;
  } else if (gear_ <= 0) {
    gear_ = 1;
    shiftTimer_ = 0;
  } else if (shiftTimer_ == 0) {
    gear_ = std::min(gear_, top);
    const float engine =
        std::fabs(wheelRpm) * settings.ratios[toIndex(gear_ - 1)] * settings.finalDrive;
    if (engine > settings.upshiftRpm && gear_ < top) {
      ++gear_;
      shiftTimer_ = settings.shiftTime;
    } else if (engine < settings.downshiftRpm && gear_ > 1) {
      --gear_;
      shiftTimer_ = settings.shiftTime;
    }
  }

  float target;
  if (gear_ == 0)
    target = settings.idleRpm +
             clamp01(std::fabs(throttle)) * (settings.maxRpm - settings.idleRpm) * 0.5f;
  else if (gear_ < 0)
    target = std::fabs(wheelRpm) * settings.reverseRatio * settings.finalDrive;
  else
    target = std::fabs(wheelRpm) * settings.ratios[toIndex(gear_ - 1)] * settings.finalDrive;
  // From rest at full throttle the default target is 900 + 1 * (2500 - 900) = 2500 rpm, until the
  // wheels ask for more.
  if (gear_ == 1 || gear_ == -1)
    target = std::max(target, settings.idleRpm + clamp01(std::fabs(throttle)) *
                                                     (settings.launchRpm - settings.idleRpm));
  target = std::clamp(target, settings.idleRpm, settings.maxRpm);
  rpm_ = moveTowards(rpm_, target, 15000 * dt);  // the needle swings fast, but not instantly
}

}  // namespace engine
