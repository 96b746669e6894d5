/*
 * Keeps keyframes sorted by time and finds the value between the two keys around a given time.
 * Every key enters through addKey(), which keeps times distinct, and evaluate() relies on that
 * order for its binary search and its division by the span.
 */
#include "engine/terrain/animation_curve.hpp"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys, Interpolation mode)
    : mode_(mode) {
  for (const Keyframe& k : keys) addKey(k);
}

AnimationCurve AnimationCurve::constant(float value) {
  return AnimationCurve({{0.0f, value, 0, 0}, {1.0f, value, 0, 0}}, Interpolation::Linear);
}

// If t0 equals t1 the second key replaces the first, and the curve is v1 everywhere.
AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}}, Interpolation::Linear);
}

void AnimationCurve::addKey(Keyframe key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time)
    *it = key;
  else
    keys_.insert(it, key);
}

float AnimationCurve::evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (!(time > keys_.front().time)) return keys_.front().value;  // also catches NaN
  if (time >= keys_.back().time) return keys_.back().value;
  // The two range checks above guarantee that hi is neither the first key nor the end, so hi - 1
  // exists. With keys (0, 10) and (4, 20), time 1 gives t = 0.25 and a linear result of 12.5.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *hi;
  const Keyframe& a = *(hi - 1);
  const float span = b.time - a.time;
  const float t = (time - a.time) / span;
  if (mode_ == Interpolation::Linear) return a.value + (b.value - a.value) * t;
  // Cubic Hermite basis; the tangents are slopes per unit of time, so they scale with the span.
  const float t2 = t * t, t3 = t2 * t;
  // At t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, so with zero tangents the result is the
  // mean of the two values.
  const float h00 = 2 * t3 - 3 * t2 + 1;
  const float h10 = t3 - 2 * t2 + t;
  const float h01 = -2 * t3 + 3 * t2;
  const float h11 = t3 - t2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine
