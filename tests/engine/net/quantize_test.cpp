/*
 * Checks how much half floats, 8-bit unit values, 24-bit fixed positions and 32-bit packed
 * rotations lose when packed and unpacked. Codes that unit values and rotations cannot use must
 * come back as an empty optional, while too large input becomes infinity as a half float and the
 * nearest end as a unit value.
 */
#include "engine/net/quantize.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace q = engine::quantize;

TEST(Quantize, HalfFloatRoundTripsWithinItsPrecision) {
  struct Case {
    float value;
    float tolerance;
  };
  // Zero tolerance marks values a half float holds exactly, up to 65504, its largest finite one.
  // Near 33.3 the step is 1/32, so rounding may cost about 0.016.
  const Case cases[] = {{0.0f, 0},     {1.0f, 0},      {-2.5f, 0},
                        {0.1f, 1e-4f}, {33.3f, 0.02f}, {-120.7f, 0.07f},
                        {65504.0f, 0}, {1e-6f, 1e-7f}, {6.1e-5f, 1e-7f}};
  for (const auto& c : cases)
    EXPECT_NEAR(q::fromHalf(q::toHalf(c.value)), c.value, c.tolerance) << c.value;
  EXPECT_TRUE(std::isinf(q::fromHalf(q::toHalf(70000.0f))));
  EXPECT_TRUE(std::isnan(q::fromHalf(q::toHalf(std::numeric_limits<float>::quiet_NaN()))));
  // Checked by sign bit because -0.0 compares equal to 0.0.
  EXPECT_TRUE(std::signbit(q::fromHalf(q::toHalf(-0.0f))));
}

TEST(Quantize, UnitValuesClampAndRejectTheUnusedCode) {
  EXPECT_NEAR(*q::fromUnit8(q::toUnit8(0.25f)), 0.25f, 0.5f / 127);
  EXPECT_NEAR(*q::fromUnit8(q::toUnit8(-0.6f)), -0.6f, 0.5f / 127);
  EXPECT_EQ(*q::fromUnit8(q::toUnit8(0.0f)), 0.0f);
  EXPECT_EQ(*q::fromUnit8(q::toUnit8(3.0f)), 1.0f);
  EXPECT_EQ(*q::fromUnit8(q::toUnit8(-3.0f)), -1.0f);
  EXPECT_FALSE(q::fromUnit8(0x80).has_value());
}

TEST(Quantize, FixedPositionsKeepMillimetresAndSign) {
  for (float v : {0.0f, 1.2345f, -1.2345f, 812.77f, -8190.5f})
    EXPECT_NEAR(q::fromFixed24(q::toFixed24(v)), v, 0.5f / q::kPositionScale) << v;
}

TEST(Quantize, SmallestThreeRoundTripsRandomRotationsWithinAQuarterDegree) {
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0, 1);
  float worst = 0;
  for (int i = 0; i < 20000; ++i) {
    engine::Quat r = engine::Quat{n(rng), n(rng), n(rng), n(rng)}.normalized();
    // Compared by angle below because q and -q are the same rotation, so components may come back
    // with opposite signs.
    auto back = q::fromSmallestThree(q::toSmallestThree(r));
    ASSERT_TRUE(back.has_value());
    float len =
        std::sqrt(back->x * back->x + back->y * back->y + back->z * back->z + back->w * back->w);
    ASSERT_NEAR(len, 1.0f, 1e-5f);
    worst = std::max(worst, engine::angle(r, *back));
  }
  EXPECT_LT(worst, 0.25f);
  // Axis-aligned turns, where two components tie for largest.
  for (auto r :
       {engine::Quat::euler(0, 90, 0), engine::Quat::euler(180, 0, 0), engine::Quat::identity()})
    EXPECT_LT(engine::angle(r, *q::fromSmallestThree(q::toSmallestThree(r))), 0.25f);
}

TEST(Quantize, SmallestThreeRejectsCodesThatAreNoUnitRotation) {
  // Packs a 2-bit index of the largest component and three 10-bit codes. Code 511 stands for 0 and
  // 1022 for 1/sqrt(2), so index 3 with three 511s leaves 1 for w.
  auto code = [](unsigned largest, unsigned a, unsigned b, unsigned c) {
    return largest | (a << 2) | (b << 12) | (c << 22);
  };
  // Three components of 1/sqrt(2): squares sum to 1.5.
  EXPECT_FALSE(q::fromSmallestThree(code(3, 1022, 1022, 1022)).has_value());
  // Two of 1/sqrt(2) leave 0 for the "largest" one.
  EXPECT_FALSE(q::fromSmallestThree(code(3, 1022, 1022, 511)).has_value());
  // The unused code 1023.
  EXPECT_FALSE(q::fromSmallestThree(code(0, 1023, 511, 511)).has_value());
  EXPECT_TRUE(q::fromSmallestThree(code(3, 511, 511, 511)).has_value());  // identity
}
