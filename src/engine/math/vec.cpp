/*
 * Steps a position or a value toward a target without passing it, by a fixed distance or by damped
 * smoothing.
 */
#include "engine/math/vec.hpp"

namespace engine {

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
  Vec3 d = target - current;
  float len = d.length();
  if (len <= maxDistanceDelta || len == 0.0f) return target;
  return current + d / len * maxDistanceDelta;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates exp(-x) cheaply: x = 1 gives about 0.368.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float d = current - target;
  float m = (velocity + omega * d) * deltaTime;
  float result = target + (d + m) * e;
  velocity = (velocity - omega * m) * e;
  // True when the result has reached or passed the target from the side it started on.
  if ((target - current > 0.0f) == (result > target)) {
    result = target;
    velocity = 0.0f;
  }
  return result;
}

}  // namespace engine
