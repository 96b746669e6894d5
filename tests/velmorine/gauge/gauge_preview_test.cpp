// The preview drivers SpeedometerUITest, SpeedometerUITest3Way and SpeedometerUIVehicleConnector.
#include "velmorine/gauge/gauge_preview.hpp"

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "gauge_fixture.hpp"

namespace velmorine {
namespace {

TEST(GaugeSweep, RunsBackAndForthWithinItsRange) {
  // A range of 240 at 40 per second takes 6 seconds each way, so a full period is 12. Each call
  // continues from the state the previous one left, so the order of the checks matters.
  GaugeSweep s{240, 40};
  EXPECT_FLOAT_EQ(s.advance(3), 120);
  EXPECT_FLOAT_EQ(s.advance(3), 240);
  EXPECT_FLOAT_EQ(s.advance(1), 200);
  EXPECT_FALSE(s.rising);
  // 5.5 seconds cover 220: 200 down to zero, then 20 up again, which also turns the direction.
  EXPECT_FLOAT_EQ(s.advance(5.5f), 20);  // down to 0 and back up
  EXPECT_TRUE(s.rising);
  // 121 seconds are ten periods and one second, so only 40 is added to 20.
  EXPECT_FLOAT_EQ(s.advance(12 * 10 + 1), 60);  // whole periods fold away
  EXPECT_FLOAT_EQ(s.advance(0), 60);
}

TEST(GaugePreview, GearTexts) {
  EXPECT_EQ(SpeedometerUITest::gearForSpeed(0), 1);
  EXPECT_EQ(SpeedometerUITest::gearForSpeed(49.9f), 1);
  EXPECT_EQ(SpeedometerUITest::gearForSpeed(50), 2);
  EXPECT_EQ(SpeedometerUITest::gearForSpeed(149), 3);
  // Bands of 50 would put 240 in gear 5, so this pins the upper limit of 4.
  EXPECT_EQ(SpeedometerUITest::gearForSpeed(240), 4);
  EXPECT_EQ(SpeedometerUITest3Way::gearText(-1), "R");
  EXPECT_EQ(SpeedometerUITest3Way::gearText(0), "N");
  EXPECT_EQ(SpeedometerUITest3Way::gearText(3), "3");
}

// Adds nothing to the base, but gives these tests a suite name of their own, which also names
// their assets directory.
class GaugePreviewDrivers : public gauge_testing::GaugeTest {};

TEST_F(GaugePreviewDrivers, SingleDriverSweepsItsGauge) {
  auto* o = engine::GameObject::create("Preview");
  auto& gauge = o->addComponent<SpeedometerUI>();
  auto& driver = o->addComponent<SpeedometerUITest>();
  auto& connector = o->addComponent<SpeedometerUIVehicleConnector>();
  runFor(2);
  // Nobody assigns the gauge here: both components have to find the one on their own object.
  EXPECT_EQ(driver.speedometer.get(), &gauge);
  EXPECT_EQ(connector.speedometer.get(), &gauge);
  // The expected value uses the engine's clock, not the 2 seconds asked for. The tolerances of 1
  // and 50 both equal 0.025 seconds of sweep.
  EXPECT_NEAR(gauge.Speed, 40 * engine::Time::time(), 1);
  EXPECT_NEAR(gauge.RPM, 2000 * engine::Time::time(), 50);
  EXPECT_EQ(gauge.Gear, "2");  // about 80
}

TEST_F(GaugePreviewDrivers, ThreeWayDriverFeedsEachRole) {
  auto* o = engine::GameObject::create("Preview");
  auto& speed = o->addComponent<SpeedometerUI>();
  // The names are set before the first frame runs, so the driver can tell the two gauges apart
  // when it starts.
  speed.ControlName = "Speedo";
  auto& rpm = o->addComponent<SpeedometerUI>();
  rpm.ControlName = "RPM";
  o->addComponent<SpeedometerUITest3Way>();
  runFor(1);
  EXPECT_NEAR(speed.Speed, 40 * engine::Time::time(), 1);
  EXPECT_EQ(speed.Gear, "1");
  // The second gauge receives the revolutions as its Speed too, so its main needle can show them.
  EXPECT_EQ(rpm.Speed, rpm.RPM);
  EXPECT_NEAR(rpm.RPM, 2000 * engine::Time::time(), 50);
}

}  // namespace
}  // namespace velmorine
