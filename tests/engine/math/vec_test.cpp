/*
 * Pins down the vector and scalar helpers with small hand-worked values, then the functions that
 * step towards a target. moveTowards() keeps no state and is checked one call at a time.
 * smoothDamp() keeps its rate in a variable that the caller hands back on the next call, so it is
 * run as a sequence of steps.
 */
#include "engine/math/vec.hpp"

#include <gtest/gtest.h>

#include "math_expect.hpp"

using namespace engine;
using math_expect::near;

namespace {

TEST(Vec3, CrossFollowsTheLeftHandedAxes) {
  // x right, y up, z forward: right x up is forward, and the order matters.
  near(cross(Vec3::right(), Vec3::up()), Vec3::forward());
  near(cross(Vec3::up(), Vec3::forward()), Vec3::right());
  near(cross(Vec3::forward(), Vec3::right()), Vec3::up());
  near(cross(Vec3::up(), Vec3::right()), -Vec3::forward());
  near(cross({2, 3, 4}, {2, 3, 4}), Vec3::zero());
}

// The cut-off lies between lengths 1e-6 and 1e-3. An input below it gives a zero vector, so a
// caller cannot count on unit length.
TEST(Vec3, NormalizedHasUnitLengthAndLeavesTinyVectorsAtZero) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}}, {{0, -5, 0}, {0, -1, 0}},
      {{1e-3f, 0, 0}, {1, 0, 0}},  // small but above the cut-off
      {{1e-6f, 0, 0}, {0, 0, 0}},  // below it: no direction
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    near(c.in.normalized(), c.out);
  }
}

TEST(Vec3, ArithmeticAndMeasures) {
  Vec3 a{1, 2, 3}, b{4, -6, 8};
  EXPECT_FLOAT_EQ(dot(a, b), 4 - 12 + 24);
  EXPECT_FLOAT_EQ(Vec3(2, 3, 6).length(), 7);
  EXPECT_FLOAT_EQ(distance(a, {1, 2, 8}), 5);
  EXPECT_EQ(scale(a, b), Vec3(4, -12, 24));
  EXPECT_EQ(lerp(a, b, 0.5f), Vec3(2.5f, -2, 5.5f));
  EXPECT_EQ(lerp(a, b, 2.0f), Vec3(7, -14, 13));  // not clamped
  // The sum is (5, -4, 11), taking one off gives (4, -5, 10), and doubling gives (8, -10, 20).
  Vec3 c = a;
  c += b;
  c -= Vec3{1, 1, 1};
  c *= 2;
  EXPECT_EQ(c, Vec3(8, -10, 20));
  EXPECT_EQ(2.0f * a, a * 2.0f);
}

TEST(Scalar, ClampsAndLerp) {
  struct Case {
    float v, clamp01, clamp;  // clamp: to -2..3
  } cases[] = {{-1, 0, -1}, {0.25f, 0.25f, 0.25f}, {1.5f, 1, 1.5f}, {-5, 0, -2}, {7, 1, 3}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(clamp01(c.v), c.clamp01) << c.v;
    EXPECT_FLOAT_EQ(clampf(c.v, -2, 3), c.clamp) << c.v;
  }
  EXPECT_FLOAT_EQ(lerpf(10, 20, 0.3f), 13);
}

TEST(MoveTowards, StepsByAtMostTheLimitAndLandsOnTheTarget) {
  struct Case {
    float current, target, maxDelta, expected;
  } cases[] = {
      {0, 10, 3, 3},   {0, -10, 3, -3}, {9, 10, 3, 10},  // within reach: exactly the target
      {10, 10, 3, 10}, {5, 0, 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(moveTowards(c.current, c.target, c.maxDelta), c.expected)
        << c.current << " -> " << c.target;

  // The distance is 5, so a step of 1 goes a fifth of the way: 3 / 5 = 0.6 and 4 / 5 = 0.8.
  near(moveTowards(Vec3{0, 0, 0}, Vec3{3, 0, 4}, 1), {0.6f, 0, 0.8f});
  near(moveTowards(Vec3{0, 0, 0}, Vec3{3, 0, 4}, 5), {3, 0, 4});
  near(moveTowards(Vec3{1, 1, 1}, Vec3{1, 1, 1}, 0), {1, 1, 1});  // no division by zero
}

TEST(SmoothDamp, ApproachesWithoutOvershootAndStopsAtTheTarget) {
  // In the last case one step is ten times the smooth time (0.5 against 0.05), so the limits must
  // hold for very coarse frames too.
  struct Case {
    float from, to, smoothTime, dt;
  } cases[] = {{0, 1, 0.3f, 0.02f}, {5, -3, 0.1f, 0.016f}, {0, 1, 0.05f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " T " << c.smoothTime);
    float x = c.from, v = 0, lastGap = std::fabs(c.to - c.from);
    for (int i = 0; i < 400; ++i) {
      // The call updates v, and the next step starts from that rate; resetting it inside the loop
      // would test a different motion.
      x = smoothDamp(x, c.to, v, c.smoothTime, c.dt);
      float gap = std::fabs(c.to - x);
      EXPECT_LE(gap, lastGap);  // monotone, never past the target
      if (c.to > c.from)
        EXPECT_LE(x, c.to) << "overshot at step " << i;
      else
        EXPECT_GE(x, c.to) << "overshot at step " << i;
      lastGap = gap;
    }
    EXPECT_NEAR(x, c.to, 1e-4f);
  }
  // A step that would overshoot (a large step with the rate carried in) ends exactly at the target.
  float v = 100;
  // At rate 100 an undamped step of 0.1 would travel 10, with the target only 1 away. The rate
  // must end at zero as well, or the next call would start with speed left over.
  EXPECT_EQ(smoothDamp(0, 1, v, 0.1f, 0.1f), 1.0f);
  EXPECT_EQ(v, 0.0f);
}

}  // namespace
