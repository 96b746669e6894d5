/*
 * Pure functions with no state, called by InputManager to turn angles and finger movement into
 * steering numbers.
 */
#include "velmorine/driving/input/input_shaping.hpp"

#include <cmath>

#include "engine/math/vec.hpp"

namespace velmorine::input_shaping {

float normaliseRoll(float degrees) {
  // Only one turn is corrected: -345 becomes 15, but 600 would give 240.
  if (degrees > 180.0f)
    degrees -= 360.0f;
  else if (degrees < -180.0f)
    degrees += 360.0f;
  return degrees;
}

float tiltTarget(float rollDegrees) {
  // The target jumps at the threshold: 25 degrees give -0.333, 26 give -0.619.
  const float target = std::fabs(rollDegrees) > 25.0f ? rollDegrees / -42.0f : rollDegrees / -75.0f;
  return engine::clampf(target, -1.0f, 1.0f);
}

float smoothTime(GameSettings::controlType type, float target) {
  // Tested before the type, so centring takes equally long with every control.
  if (target == 0.0f) return 0.1f;
  switch (type) {
    case GameSettings::controlType::Gyro: return 0.1f;
    case GameSettings::controlType::LRButtons: return 0.57f;
    case GameSettings::controlType::SWheel:
    case GameSettings::controlType::None: return 0.25f;
  }
  return 0.25f;
}

float wheelGain(float smoothedRoll) { return std::fabs(smoothedRoll) > 0.22f ? 0.25f : 0.055f; }

}  // namespace velmorine::input_shaping
