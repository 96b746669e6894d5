#pragma once
// Ridged multifractal noise in Musgrave's form over gradient noise (octave k seeded seed + k).
// With weight w0 = 1, each octave's signal is s = (offset - |g(frequency * lacunarity^k * p)|)^2
// * w_k, the next weight is clamp(s * gain, 0, 1), and the value is the sum of
// s * lacunarity^(-k * exponent). Exponent 1, offset 1, gain 2. The sum is returned as it is
// (it is not rescaled to [-1, 1]), so values lie in roughly [0, 2].
#include <array>

#include "engine/noise/generator.hpp"

namespace engine::noise {

struct RidgedSettings {
  int seed = 0;
  double frequency = 1.0;
  int octaves = 6;  // clamped to [kMinOctaves, kMaxOctaves]
  double lacunarity = kDefaultLacunarity;
};

class RidgedNoise final : public Generator {
 public:
  static constexpr double kExponent = 1.0;
  static constexpr double kOffset = 1.0;
  static constexpr double kGain = 2.0;

  explicit RidgedNoise(const RidgedSettings& settings);
  double value(double x, double y, double z) const override;
  const RidgedSettings& settings() const { return settings_; }

 private:
  RidgedSettings settings_;
  std::array<double, kMaxOctaves> spectralWeights_{};  // lacunarity^(-k * exponent)
};

}  // namespace engine::noise
