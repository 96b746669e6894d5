#pragma once
// Fractal ("pink") noise: fractional Brownian motion over gradient noise. For octaves
// k = 0 .. octaves-1 it sums persistence^k * gradient(frequency * lacunarity^k * point); each
// octave's gradient seed is seed + k, which decorrelates the octaves. A lacunarity below 1 makes
// every further octave coarser than the one before.
#include <memory>

#include "engine/noise/generator.hpp"

namespace engine::noise {

struct PinkSettings {
  int seed = 0;
  double frequency = 1.0;
  int octaves = 6;  // clamped to [kMinOctaves, kMaxOctaves]
  double persistence = 0.5;
  double lacunarity = kDefaultLacunarity;
};

class PinkNoise final : public Generator {
 public:
  explicit PinkNoise(const PinkSettings& settings);
  ~PinkNoise() override;
  double value(double x, double y, double z) const override;
  const PinkSettings& settings() const { return settings_; }

 private:
  PinkSettings settings_;
  struct Impl;  // libnoise's fBm, which matches the definition above
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::noise
