#pragma once
// A keyframed float curve: keys sorted by time, evaluated with linear or cubic Hermite
// interpolation between neighbouring keys, and clamped to the first and last key's value outside
// their range. An empty curve evaluates to 0.
#include <initializer_list>
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at this key (Hermite only)
  float outTangent = 0;  // slope leaving this key (Hermite only)
};

class AnimationCurve {
 public:
  enum class Interpolation { Linear, Hermite };

  AnimationCurve() = default;
  explicit AnimationCurve(std::initializer_list<Keyframe> keys,
                          Interpolation mode = Interpolation::Hermite);

  // The same value everywhere.
  static AnimationCurve constant(float value);
  // A straight line from (t0, v0) to (t1, v1), clamped outside.
  static AnimationCurve linear(float t0, float v0, float t1, float v1);

  // Inserts a key, keeping the keys sorted by time; a key at an existing time replaces it.
  void addKey(Keyframe key);
  const std::vector<Keyframe>& keys() const { return keys_; }
  Interpolation interpolation() const { return mode_; }
  void setInterpolation(Interpolation mode) { mode_ = mode; }

  float evaluate(float time) const;

 private:
  std::vector<Keyframe> keys_;
  Interpolation mode_ = Interpolation::Hermite;
};

}  // namespace engine
