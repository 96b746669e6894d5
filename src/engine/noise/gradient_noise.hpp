#pragma once
// Single-octave 3D lattice gradient noise: pseudo-random gradients at the integer lattice points
// chosen from the lattice coordinates and the seed, blended with the cubic S-curve 3t^2 - 2t^3.
// Values lie roughly in [-1, 1]; the value at every lattice point is 0.
#include "engine/noise/generator.hpp"

namespace engine::noise {

class GradientNoise final : public Generator {
 public:
  explicit GradientNoise(int seed) : seed_(seed) {}
  double value(double x, double y, double z) const override;
  int seed() const { return seed_; }

 private:
  int seed_;
};

// The gradient noise function itself, for generators that sum several octaves of it. Coordinates
// far from the origin wrap into the range the lattice hash handles.
double gradientNoise(double x, double y, double z, int seed);

}  // namespace engine::noise
