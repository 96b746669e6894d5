// The tuning table and the pedal rule.
#include <gtest/gtest.h>

#include "velmorine/driving/players/vehicle_tuning.hpp"

using velmorine::pedalRule;
using velmorine::tuningFor;
using velmorine::Vehicle;

TEST(VehicleTuning, EngineRatingOfExactlyOneGetsTheBonus) {
  const auto full = tuningFor(Vehicle(0, "A", 1.0f, 0.5f, 0.5f, 0.5f), "lap");
  EXPECT_FLOAT_EQ(full.maxDriveForce, 8600);
  EXPECT_FLOAT_EQ(full.slipDriveForce, 5500);
  const auto almost = tuningFor(Vehicle(0, "B", 0.9f, 0.5f, 0.5f, 0.5f), "lap");
  EXPECT_FLOAT_EQ(almost.maxDriveForce, 7470);
  EXPECT_FLOAT_EQ(almost.slipDriveForce, 4300);
}

TEST(VehicleTuning, SpeedBrakesAndControlsRatings) {
  const auto t = tuningFor(Vehicle(0, "C", 0.5f, 0.8f, 0.6f, 0.7f), "racing");
  EXPECT_FLOAT_EQ(t.maxForwardSpeed, 57);
  EXPECT_FLOAT_EQ(t.maxReverseSpeed, 21);
  EXPECT_FLOAT_EQ(t.maxBrakeForce, 4300);
  EXPECT_FLOAT_EQ(t.slipBrakeForce, 1600);
  EXPECT_NEAR(t.centerOfMassOffset, 0.114f, 1e-6f);
  EXPECT_FALSE(t.centerOfMassPosition.has_value());
}

TEST(VehicleTuning, JumpLevelsMoveTheCentreOfMass) {
  const auto t = tuningFor(Vehicle(0, "D", 0.5f, 0.5f, 0.5f, 0.5f), "jump");
  ASSERT_TRUE(t.centerOfMassPosition.has_value());
  EXPECT_FLOAT_EQ(*t.centerOfMassPosition, 0.5f);
}

TEST(VehicleTuning, LaidOverTheTemplateKeepsItsOtherSettings) {
  engine::VehicleTuning base;
  base.maxSteerAngle = 28;
  base.centerOfMassPosition = 0.4f;
  const auto racing = tuningFor(Vehicle(0, "E", 0.5f, 0.8f, 0.6f, 0.7f), "racing");
  const engine::VehicleTuning raced = velmorine::withCarTuning(base, racing);
  EXPECT_FLOAT_EQ(raced.maxForwardSpeed, racing.maxForwardSpeed);
  EXPECT_FLOAT_EQ(raced.slipBrakeForce, racing.slipBrakeForce);
  EXPECT_FLOAT_EQ(raced.centerOfMassHeightOffset, racing.centerOfMassOffset);
  EXPECT_FLOAT_EQ(raced.maxSteerAngle, 28);
  EXPECT_FLOAT_EQ(raced.centerOfMassPosition, 0.4f);  // the template's where the level sets none
  const auto jump = tuningFor(Vehicle(0, "E", 0.5f, 0.8f, 0.6f, 0.7f), "jump");
  EXPECT_FLOAT_EQ(velmorine::withCarTuning(base, jump).centerOfMassPosition, 0.5f);
}

TEST(PedalRule, Cases) {
  struct Case {
    float forward, reverse, speed, throttle, brake;
  };
  const Case cases[] = {
      {0, 1, 0, -1, 0},     // standing, reverse pedal: drive backwards
      {1, 0, -2, 0, 1},     // rolling backwards, gas: brake first
      {1, 0, -0.1f, 1, 0},  // backward speed no more than 0.1: drive
      {1, 1, 5, 1, 1},      // rolling forward, both pedals
      {0, 1, 5, 0, 1},      // rolling forward, reverse pedal brakes
      {1, 1, 0, -1, 0},     // standing, both pedals: reverse wins
      {0, 0, 3, 0, 0},     {0, 0, -3, 0, 0},
      {0.05f, 0, 0, 0, 0},  // a pedal value of 0.1 or less does nothing when not rolling forward
  };
  for (const Case& c : cases) {
    const auto cmd = pedalRule(c.forward, c.reverse, c.speed);
    EXPECT_FLOAT_EQ(cmd.throttle, c.throttle) << c.forward << " " << c.reverse << " " << c.speed;
    EXPECT_FLOAT_EQ(cmd.brake, c.brake) << c.forward << " " << c.reverse << " " << c.speed;
  }
}
