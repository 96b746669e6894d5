/*
 * Configures a libnoise Perlin module once at construction and afterwards only evaluates it.
 */
#include "engine/noise/pink_noise.hpp"

#include <libnoise/module/perlin.h>
#include <algorithm>

namespace engine::noise {

struct PinkNoise::Impl {
  ::noise::module::Perlin perlin;
};

PinkNoise::PinkNoise(const PinkSettings& settings)
    : settings_(settings), impl_(std::make_unique<Impl>()) {
  ::noise::module::Perlin* perlin = &impl_->perlin;
  // Clamped first because SetOctaveCount() throws outside 1 to 30; settings() then reports the
  // clamped count.
  settings_.octaves = std::clamp(settings_.octaves, kMinOctaves, kMaxOctaves);
  perlin->SetSeed(settings_.seed);
  perlin->SetFrequency(settings_.frequency);
  perlin->SetOctaveCount(settings_.octaves);
  perlin->SetPersistence(settings_.persistence);
  perlin->SetLacunarity(settings_.lacunarity);
  perlin->SetNoiseQuality(::noise::QUALITY_STD);  // the cubic S-curve
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
PinkNoise::~PinkNoise() = default;

double PinkNoise::value(double x, double y, double z) const {
  return impl_->perlin.GetValue(x, y, z);
}

}  // namespace engine::noise
