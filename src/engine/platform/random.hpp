#pragma once
// The one seedable random source of the game (main thread). Deterministic for a seed.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void seed(std::uint64_t seed);
  static std::uint64_t currentSeed();
  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  static float range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1].
  static float value();
  // Raw 64 random bits.
  static std::uint64_t next();
};

}  // namespace engine
