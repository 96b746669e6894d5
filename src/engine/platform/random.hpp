#pragma once
// The one seedable random source of the game (main thread). Deterministic for a seed.
#include <array>
#include <cstdint>

namespace engine {

class Random {
 public:
  // Everything the source will draw from: saving and restoring it repeats the same numbers.
  struct State {
    std::array<std::uint64_t, 4> words{};
    std::uint64_t seed = 0;
    bool operator==(const State&) const = default;
  };

  static void seed(std::uint64_t seed);
  static State state();
  static void restore(const State& state);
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
