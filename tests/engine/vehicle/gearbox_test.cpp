#include "engine/vehicle/gearbox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kDt = 1.0f / 47;

// Wheel speed (rad/s) for a road speed with 0.34 m wheels.
float wheel(float metresPerSecond) { return metresPerSecond / 0.34f; }

TEST(Gearbox, StandsInNeutralAtIdleAndRevsUnderThrottle) {
  Gearbox box;
  box.reset();
  for (int i = 0; i < 20; ++i) box.update(0, 0, kDt);
  EXPECT_EQ(box.gear(), 0);
  EXPECT_FLOAT_EQ(box.rpm(), box.settings.idleRpm);
  box.update(0, 1, kDt);
  EXPECT_EQ(box.gear(), 1);  // pulling away engages first
}

TEST(Gearbox, ShiftsUpThroughTheGearsAsSpeedGrowsAndBackDownWhenSlowing) {
  Gearbox box;
  box.reset();
  int highest = 0, shifts = 0, last = 0;
  for (float v = 0.5f; v < 60; v += 0.1f) {  // 0 to 216 km/h in about 28 s
    box.update(wheel(v), 1, kDt);
    if (box.gear() != last) ++shifts;
    last = box.gear();
    highest = std::max(highest, box.gear());
    ASSERT_GE(box.rpm(), box.settings.idleRpm);
    ASSERT_LE(box.rpm(), box.settings.maxRpm);
  }
  EXPECT_EQ(highest, 6);
  EXPECT_EQ(shifts, 6);  // 1, then one shift per gear: no hunting
  for (float v = 60; v > 2; v -= 0.1f) box.update(wheel(v), 0, kDt);
  EXPECT_EQ(box.gear(), 1);
}

TEST(Gearbox, HoldsItsGearAroundTheShiftPoint) {
  Gearbox box;
  box.reset();
  const GearboxSettings& s = box.settings;
  // The road speed where second gear reaches the up-shift point.
  const float upIn2 = s.upshiftRpm / (s.ratios[1] * s.finalDrive) * 2 * 3.14159265f / 60 * 0.34f;
  for (float v = 1; v < upIn2 * 1.01f; v += 0.05f) box.update(wheel(v), 1, kDt);
  ASSERT_EQ(box.gear(), 3);
  // Wobbling just around the point where it shifted never drops it back.
  for (int i = 0; i < 200; ++i) box.update(wheel(upIn2 * (i % 2 ? 1.02f : 0.98f)), 1, kDt);
  EXPECT_EQ(box.gear(), 3);
}

TEST(Gearbox, ReverseWhenRollingBackOrAskingForIt) {
  Gearbox box;
  box.reset();
  box.update(0, -1, kDt);
  EXPECT_EQ(box.gear(), -1);
  box.update(wheel(-5), 0, kDt);
  EXPECT_EQ(box.gear(), -1);
  for (int i = 0; i < 30; ++i) box.update(wheel(-10), -1, kDt);
  EXPECT_NEAR(box.rpm(), 10 / 0.34f * 60 / (2 * 3.14159265f) * 3.2f * 4.2f, 50);
  box.update(wheel(3), 1, kDt);
  EXPECT_EQ(box.gear(), 1);
}

TEST(Gearbox, IgnoresNonFiniteInput) {
  Gearbox box;
  box.reset();
  box.update(std::nanf(""), std::nanf(""), kDt);
  EXPECT_EQ(box.gear(), 0);
  EXPECT_FLOAT_EQ(box.rpm(), box.settings.idleRpm);
}

}  // namespace
}  // namespace engine
