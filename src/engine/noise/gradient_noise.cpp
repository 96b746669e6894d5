/*
 * Supplies single-octave gradient noise from libnoise, as a function and as a graph node.
 */
#include "engine/noise/gradient_noise.hpp"

#include <libnoise/noisegen.h>

namespace engine::noise {

double gradientNoise(double x, double y, double z, int seed) {
  // Folding comes first because libnoise converts coordinates to int to find the lattice cell.
  return ::noise::GradientCoherentNoise3D(::noise::MakeInt32Range(x), ::noise::MakeInt32Range(y),
                                          ::noise::MakeInt32Range(z), seed, ::noise::QUALITY_STD);
}

double GradientNoise::value(double x, double y, double z) const {
  return gradientNoise(x, y, z, seed_);
}

}  // namespace engine::noise
