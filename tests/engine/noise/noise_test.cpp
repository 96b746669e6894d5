#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/noise/combinators.hpp"
#include "engine/noise/gradient_noise.hpp"
#include "engine/noise/pink_noise.hpp"
#include "engine/noise/ridged_noise.hpp"

using namespace engine::noise;

namespace {

struct Point {
  double x, y, z;
};
const Point kPoints[] = {
    {0.3, 0.1, 0.7}, {12.3, 0.7, -4.1}, {-150.25, 3.5, 88.125}, {1e5 + 0.5, 0, 2e5 + 0.25}};

}  // namespace

TEST(GradientNoise, IsZeroOnTheLatticeAndBoundedAndSmoothBetween) {
  GradientNoise g(7);
  EXPECT_EQ(g.value(0, 0, 0), 0.0);
  EXPECT_EQ(g.value(3, -2, 5), 0.0);
  double lo = 0, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    const double x = i * 0.173, z = i * 0.071;
    const double v = g.value(x, 0.5, z);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // Continuity: a tiny step changes the value only a little.
    EXPECT_NEAR(g.value(x + 1e-6, 0.5, z), v, 1e-4);
  }
  EXPECT_GE(lo, -1.2);  // roughly [-1, 1]: lattice gradient noise overshoots a little
  EXPECT_LE(hi, 1.2);
  EXPECT_LT(lo, -0.2);  // really varies
  EXPECT_GT(hi, 0.2);
  EXPECT_NE(GradientNoise(8).value(0.3, 0.1, 0.7), g.value(0.3, 0.1, 0.7));  // the seed matters
}

// Fractal noise is the sum over octaves of persistence^k * gradient(frequency * L^k * point),
// octave k seeded seed + k; the default lacunarity is 2.17 and a lacunarity below 1 also works.
TEST(PinkNoise, SumsOctavesAsDefined) {
  struct Case {
    int seed;
    double frequency;
    int octaves;
    double persistence;
    double lacunarity;
  };
  const Case cases[] = {{42, 0.9, 3, 0.4, kDefaultLacunarity},
                        {5, 0.01, 6, 0.66, 0.1},
                        {-9, 0.0075, 1, 0.5, kDefaultLacunarity}};
  for (const Case& c : cases) {
    PinkSettings s{c.seed, c.frequency, c.octaves, c.persistence, c.lacunarity};
    PinkNoise pink(s);
    for (const Point& p : kPoints) {
      double expected = 0, amplitude = 1, f = c.frequency;
      for (int k = 0; k < c.octaves; ++k) {
        expected += amplitude * gradientNoise(p.x * f, p.y * f, p.z * f, c.seed + k);
        amplitude *= c.persistence;
        f *= c.lacunarity;
      }
      EXPECT_NEAR(pink.value(p.x, p.y, p.z), expected, 1e-9) << "seed " << c.seed;
    }
  }
  EXPECT_EQ(PinkNoise(PinkSettings{}).settings().lacunarity, 2.17);
  EXPECT_EQ(PinkNoise(PinkSettings{0, 1, 99, 0.5, 2}).settings().octaves, kMaxOctaves);
  EXPECT_EQ(PinkNoise(PinkSettings{0, 1, 0, 0.5, 2}).settings().octaves, kMinOctaves);
}

// Musgrave's ridged multifractal, returned without rescaling: offset 1, gain 2, exponent 1.
TEST(RidgedNoise, FollowsMusgravesFormWithoutRescaling) {
  for (int octaves : {1, 4, 6}) {
    RidgedNoise ridged(RidgedSettings{11, 1.1, octaves, kDefaultLacunarity});
    for (const Point& p : kPoints) {
      double sum = 0, weight = 1, f = 1.1;
      for (int k = 0; k < octaves; ++k) {
        double s = 1 - std::fabs(gradientNoise(p.x * f, p.y * f, p.z * f, 11 + k));
        s = s * s * weight;
        weight = std::clamp(s * 2, 0.0, 1.0);
        sum += s * std::pow(2.17, -k);
        f *= 2.17;
      }
      EXPECT_NEAR(ridged.value(p.x, p.y, p.z), sum, 1e-9) << octaves << " octaves";
    }
  }
  // One octave at a lattice point: (1 - 0)^2 = 1.
  EXPECT_DOUBLE_EQ(RidgedNoise(RidgedSettings{3, 1, 1}).value(2, 0, 5), 1.0);
  // The highest seed wraps for the later octaves instead of overflowing.
  RidgedNoise top(RidgedSettings{std::numeric_limits<int>::max(), 0.5, 3});
  EXPECT_TRUE(std::isfinite(top.value(1.3, 0, 2.7)));
}

TEST(Combinators, CombineTheirSources) {
  const GeneratorPtr a = constant(0.25), b = constant(-2);
  EXPECT_EQ(sum(a, b)->value(0, 0, 0), -1.75);
  EXPECT_EQ(product(a, b)->value(0, 0, 0), -0.5);
  EXPECT_EQ(maximum(a, b)->value(0, 0, 0), 0.25);
  EXPECT_EQ(maximum(b, a)->value(0, 0, 0), 0.25);
  EXPECT_EQ(sum(a, nullptr)->value(0, 0, 0), 0.25);  // a missing source reads as 0

  // Scaling multiplies the coordinates before the source sees them.
  const auto g = std::make_shared<GradientNoise>(4);
  const GeneratorPtr scaled = scalePoint(g, 0.0008, 0, 0.0008);
  EXPECT_EQ(scaled->value(1000, 55, 2000), g->value(0.8, 0, 1.6));

  // 0.5 * (1 + n) maps [-1, 1] onto [0, 1].
  const GeneratorPtr half = product(constant(0.5), sum(constant(1), constant(-0.6)));
  EXPECT_DOUBLE_EQ(half->value(0, 0, 0), 0.2);
}

TEST(Bias, StrengthZeroClampsAndOtherwisePassesUnchanged) {
  const struct {
    double in, out;
  } cases[] = {{0.3, 0.3}, {-0.123456789, -0.123456789}, {1.7, 1.0}, {-3, -1.0}, {1e-17, 1e-17}};
  for (const auto& c : cases) EXPECT_EQ(bias(constant(c.in), 0)->value(0, 0, 0), c.out) << c.in;
  // A positive strength bends toward +1, a negative one toward -1; the ends stay fixed.
  EXPECT_GT(bias(constant(0.0), 0.5)->value(0, 0, 0), 0.0);
  EXPECT_LT(bias(constant(0.0), -0.5)->value(0, 0, 0), 0.0);
  EXPECT_NEAR(bias(constant(1.0), 0.5)->value(0, 0, 0), 1.0, 1e-12);
  EXPECT_NEAR(bias(constant(-1.0), 0.5)->value(0, 0, 0), -1.0, 1e-12);
}
