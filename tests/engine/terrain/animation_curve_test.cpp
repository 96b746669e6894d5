#include <gtest/gtest.h>

#include <cmath>

#include "engine/terrain/animation_curve.hpp"

using engine::AnimationCurve;
using engine::Keyframe;

TEST(AnimationCurve, InterpolatesLinearlyAndClampsItsEnds) {
  const AnimationCurve c({{0.2f, 1}, {0.6f, 3}, {1.0f, -1}}, AnimationCurve::Interpolation::Linear);
  const struct {
    float t, v;
  } cases[] = {{-5, 1}, {0.2f, 1}, {0.4f, 2}, {0.6f, 3}, {0.8f, 1}, {1, -1}, {7, -1}};
  for (const auto& k : cases) EXPECT_NEAR(c.evaluate(k.t), k.v, 1e-6) << "t=" << k.t;
  EXPECT_EQ(c.evaluate(std::nanf("")), 1);  // NaN reads the first key, never garbage
}

TEST(AnimationCurve, HermiteUsesTheKeyTangents) {
  // Flat tangents give an S-curve through the midpoint.
  const AnimationCurve flat({{0, 0}, {1, 1}});
  EXPECT_NEAR(flat.evaluate(0.5f), 0.5f, 1e-6);
  EXPECT_NEAR(flat.evaluate(0.25f), 0.15625f, 1e-6);  // 3t^2 - 2t^3
  // Tangents equal to the chord's slope reproduce the straight line, over any span.
  const AnimationCurve line({{2, 1, 0, 0.5f}, {6, 3, 0.5f, 0}});
  EXPECT_NEAR(line.evaluate(3), 1.5f, 1e-6);
  EXPECT_NEAR(line.evaluate(5), 2.5f, 1e-6);
}

TEST(AnimationCurve, EdgeShapes) {
  EXPECT_EQ(AnimationCurve().evaluate(0.5f), 0);
  EXPECT_EQ(AnimationCurve::constant(0.25f).evaluate(-1), 0.25f);
  EXPECT_EQ(AnimationCurve::constant(0.25f).evaluate(0.5f), 0.25f);
  AnimationCurve c;
  c.addKey({1, 5});
  EXPECT_EQ(c.evaluate(0), 5);
  c.addKey({0, 1});
  c.addKey({1, 9});  // same time replaces
  ASSERT_EQ(c.keys().size(), 2u);
  EXPECT_EQ(c.keys()[0].time, 0);
  EXPECT_EQ(c.evaluate(2), 9);
}
