/*
 * Checks the pure arithmetic that places a gauge on the screen, turns a value into a needle angle,
 * and gives the needle's rectangle. The expected numbers are worked out by hand from plain
 * arguments, so no engine or fixture is needed.
 */
#include "velmorine/gauge/gauge_layout.hpp"

#include <gtest/gtest.h>

namespace velmorine {
namespace {

TEST(GaugeLayout, ScreenPositionPerAnchor) {
  struct Case {
    GaugePositionEnum anchor;
    engine::Vec2 expected;
  };
  // W = 1081 (odd, so half the width is 540), H = 601, size (100, 80), offset (1, 3).
  const Case cases[] = {
      {GaugePositionEnum::TopRight, {1081 - 100 - 1 - 10, 10}},
      {GaugePositionEnum::TopLeft, {0, 0}},
      {GaugePositionEnum::TopCenter, {540 - 50 - 1, 0}},
      {GaugePositionEnum::BottomRight, {1081 - 100 - 1, 601 - 80 - 3}},
      {GaugePositionEnum::BottomLeft, {0, 601 - 80 - 3}},
      {GaugePositionEnum::BottomCenter, {540 - 50 - 1, 601 - 80 - 3}},
  };
  for (const Case& c : cases) {
    auto p = gaugeScreenPosition(c.anchor, 1081, 601, {100, 80}, {1, 3});
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, c.expected) << static_cast<int>(c.anchor);
  }
  // 6 and -1 lie just outside the six anchors, and such a value gives no position instead of a
  // default corner.
  EXPECT_FALSE(
      gaugeScreenPosition(static_cast<GaugePositionEnum>(6), 1081, 601, {100, 80}, {1, 3}));
  EXPECT_FALSE(
      gaugeScreenPosition(static_cast<GaugePositionEnum>(-1), 1081, 601, {100, 80}, {1, 3}));
}

TEST(GaugeLayout, NeedleAngleClampsToItsRange) {
  EXPECT_FLOAT_EQ(needleAngle(120, 240, -210, 30), -90);  // straight up
  EXPECT_FLOAT_EQ(needleAngle(0, 240, -210, 30), -210);
  EXPECT_FLOAT_EQ(needleAngle(240, 240, -210, 30), 30);
  EXPECT_FLOAT_EQ(needleAngle(300, 240, -210, 30), 30);
  EXPECT_FLOAT_EQ(needleAngle(-5, 240, -210, 30), -210);
  // 2000 / 8000 is a quarter of the 220 degree span, so -200 + 55 = -145.
  EXPECT_FLOAT_EQ(needleAngle(2000, 8000, -200, 20), -145);
  EXPECT_FLOAT_EQ(needleAngle(50, -100, -210, 30), -210);  // a negative maximum clamps at once
}

TEST(GaugeLayout, NeedleRectStartsAtTheCentreDistance) {
  // x is 150 + 90 = 240, and y is 60 - 10 / 2 = 55, which centres the needle's height on the
  // pivot.
  EXPECT_EQ(needleRect({150, 60}, 90, {5, 10}), (GaugeRect{240, 55, 5, 10}));
  EXPECT_EQ(needleRect({0, 0}, -12, {80, 6}), (GaugeRect{-12, -3, 80, 6}));
}

}  // namespace
}  // namespace velmorine
