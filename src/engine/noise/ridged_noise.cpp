/*
 * Sums octaves of gradient noise into sharp ridges. The constructor clamps the octave count and
 * precomputes the per-octave amplitudes, so value() only reads members and needs no std::pow call.
 */
#include "engine/noise/ridged_noise.hpp"

#include <algorithm>
#include <cmath>

#include "engine/noise/gradient_noise.hpp"

namespace engine::noise {

namespace {
// seed + k with 32-bit wrap-around, so a seed near the top of the range stays defined.
int octaveSeed(int seed, int k) {
  return static_cast<int>(static_cast<unsigned>(seed) + static_cast<unsigned>(k));
}
}  // namespace

RidgedNoise::RidgedNoise(const RidgedSettings& settings) : settings_(settings) {
  settings_.octaves = std::clamp(settings_.octaves, kMinOctaves, kMaxOctaves);
  // Fills all kMaxOctaves entries, so any clamped count can index the table. Lacunarity 2 gives 1,
  // 0.5, 0.25 and so on.
  for (std::size_t k = 0; k < spectralWeights_.size(); ++k)
    spectralWeights_[k] = std::pow(settings_.lacunarity, -static_cast<double>(k) * kExponent);
}

double RidgedNoise::value(double x, double y, double z) const {
  x *= settings_.frequency;
  y *= settings_.frequency;
  z *= settings_.frequency;
  double sum = 0.0;
  double weight = 1.0;
  for (int k = 0; k < settings_.octaves; ++k) {
    double signal = kOffset - std::fabs(gradientNoise(x, y, z, octaveSeed(settings_.seed, k)));
    signal *= signal;
    signal *= weight;
    // Strong octaves let detail through: with |g| = 0.5 in octave 0, the signal is 0.25 and the
    // next octave is weighted 0.5.
    weight = std::clamp(signal * kGain, 0.0, 1.0);
    sum += signal * spectralWeights_[static_cast<std::size_t>(k)];  // k < octaves <= kMaxOctaves
    x *= settings_.lacunarity;
    y *= settings_.lacunarity;
    z *= settings_.lacunarity;
  }
  return sum;
}

}  // namespace engine::noise
