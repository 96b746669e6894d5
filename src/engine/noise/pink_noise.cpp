#include "engine/noise/pink_noise.hpp"

#include <algorithm>
#include <libnoise/module/perlin.h>

namespace engine::noise {

PinkNoise::PinkNoise(const PinkSettings& settings)
    : settings_(settings), perlin_(std::make_unique<::noise::module::Perlin>()) {
  settings_.octaves = std::clamp(settings_.octaves, kMinOctaves, kMaxOctaves);
  perlin_->SetSeed(settings_.seed);
  perlin_->SetFrequency(settings_.frequency);
  perlin_->SetOctaveCount(settings_.octaves);
  perlin_->SetPersistence(settings_.persistence);
  perlin_->SetLacunarity(settings_.lacunarity);
  perlin_->SetNoiseQuality(::noise::QUALITY_STD);  // the cubic S-curve
}

PinkNoise::~PinkNoise() = default;

double PinkNoise::value(double x, double y, double z) const { return perlin_->GetValue(x, y, z); }

}  // namespace engine::noise
