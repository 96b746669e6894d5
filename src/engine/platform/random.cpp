/*
 * Keeps one process-wide pseudo-random generator behind static functions. Seeding expands a single
 * number into four state words, and raw, integer and float draws all advance that same state, so
 * the order of calls decides which caller gets which number. Until a seed is given it runs from
 * seed 0.
 */
#include "engine/platform/random.hpp"

namespace engine {
namespace {

// xoshiro256** seeded through splitmix64: fast, small state, good statistical quality.
struct Xoshiro {
  std::uint64_t s[4];
  std::uint64_t seedValue = 0;

  void seed(std::uint64_t v) {
    seedValue = v;
    std::uint64_t z = v;
    // The seed is mixed into four words rather than stored raw: an all-zero state would make
    // next() return 0 forever, and even seed 0 does not produce one here.
    for (auto& word : s) {
      z += 0x9e3779b97f4a7c15ULL;
      std::uint64_t x = z;
      x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
      x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
      word = x ^ (x >> 31);
    }
  }
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t next() {
    std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
};

Xoshiro& generator() {
  static Xoshiro g = [] {
    Xoshiro x{};
    x.seed(0);
    return x;
  }();
  return g;
}

}  // namespace

void Random::seed(std::uint64_t seed) { generator().seed(seed); }
Random::State Random::state() {
  const Xoshiro& g = generator();
  return {{g.s[0], g.s[1], g.s[2], g.s[3]}, g.seedValue};
}

void Random::restore(const State& state) {
  Xoshiro& g = generator();
  for (int i = 0; i < 4; ++i) g.s[i] = state.words[static_cast<std::size_t>(i)];
  g.seedValue = state.seed;
}

std::uint64_t Random::currentSeed() { return generator().seedValue; }
std::uint64_t Random::next() { return generator().next(); }

int Random::range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits because the difference can exceed int. For range(-3, 4) the span is 7, and
  // a draw with remainder 5 gives 2.
  std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(next() % span));
}

float Random::value() {
  // 24 random bits over [0, 2^24] so that both ends are reachable.
  return static_cast<float>(next() % 16777217ULL) / 16777216.0f;
}

float Random::range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace engine
