/*
 * Checks how the car's readings in the race session reach the gauges on an object.
 * assignSpeedometerSlots() chooses the speed, turbo and engine-speed gauges by ControlName, and
 * SpeedometerControl writes the readings into them on each frame, with the speed converted to the
 * chosen units. The control collects its gauges when it starts, so build() adds them first. Tests
 * then change the session and run a frame before reading a gauge.
 */
#include "velmorine/gauge/speedometer_control.hpp"

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "gauge_fixture.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {
namespace {

class SpeedometerControlTests : public gauge_testing::GaugeTest {
 protected:
  // An object with gauges of these names (no configuration) and the feeder, started by a frame.
  SpeedometerControl& build(std::initializer_list<const char*> names) {
    object = engine::GameObject::create("Speedometer");
    for (const char* name : names) {
      auto& g = object->addComponent<SpeedometerUI>();
      g.ControlName = name;
      gauges.push_back(&g);
    }
    auto& control = object->addComponent<SpeedometerControl>();
    frames(1);
    return control;
  }
  engine::GameObject* object = nullptr;
  // Same order as the names given to build(), so a test can index it by position. The pointers do
  // not own the gauges, and one to a destroyed gauge must not be followed.
  std::vector<SpeedometerUI*> gauges;
};

TEST_F(SpeedometerControlTests, SlotsFollowTheControlNameAndTheLaterGaugeWins) {
  struct Case {
    std::vector<const char*> names;
    int speed, turbo, rpm;
  };  // indexes, -1 none
  // A name other than Speed, Speedo or RPM lands in the turbo slot, even an empty one. In the last
  // case gauges 1 and 2 both claim speed and 2 wins, while 0 and 3 claim RPM and 3 wins.
  const Case cases[] = {
      {{"Speedo", "Turbo", "RPM"}, 0, 1, 2},
      {{"Speed"}, 0, -1, -1},
      {{"Tacho"}, -1, 0, -1},
      {{""}, -1, 0, -1},
      {{"speedo"}, -1, 0, -1},  // names are case-sensitive
      {{"RPM", "Speedo", "Speed", "RPM"}, 2, -1, 3},
  };
  for (const Case& c : cases) {
    // Sized once up front, because `list` keeps pointers to the elements and growth would move
    // them.
    std::vector<SpeedometerUI> owned(c.names.size());
    std::vector<SpeedometerUI*> list;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      owned[i].ControlName = c.names[i];
      list.push_back(&owned[i]);
    }
    SpeedometerSlots s = assignSpeedometerSlots(list);
    auto at = [&](int i) { return i < 0 ? nullptr : list[i]; };
    EXPECT_EQ(s.speed.get(), at(c.speed)) << c.names.size();
    EXPECT_EQ(s.turbo.get(), at(c.turbo));
    EXPECT_EQ(s.rpm.get(), at(c.rpm));
  }
}

TEST_F(SpeedometerControlTests, FeedsConvertedSpeedEngineSpeedAndGear) {
  SpeedometerControl& control = build({"Speedo", "Turbo", "RPM"});
  EXPECT_EQ(control.SpeedometerIUs.size(), 3u);
  GameManager::instance().session().car.speed = 10;
  GameManager::instance().session().car.motorRpm = 3500;
  frames(1);  // never-written gear reads 0; the first read of the units stores KMH
  EXPECT_FLOAT_EQ(control.speedMultiplier, 4.68f);
  // The turbo gauge receives the same values as the speed gauge: 10 * 4.68 = 46.8.
  for (SpeedometerUI* g : {gauges[0], gauges[1]}) {
    EXPECT_FLOAT_EQ(g->Speed, 46.8f);
    EXPECT_EQ(g->RPM, 3500);
    EXPECT_EQ(g->Gear, "0");
    EXPECT_EQ(g->SpeedUnitText, "KMH");
  }
  EXPECT_EQ(gauges[2]->Speed, 3500);  // the engine-speed gauge shows the engine speed twice
  EXPECT_EQ(gauges[2]->RPM, 3500);

  GameSettings::setSpeedUnits(GameSettings::speedUnits::MPH);
  GameManager::instance().session().car.gear = -1;
  frames(1);
  EXPECT_FLOAT_EQ(control.speedMultiplier, 2.9081f);
  EXPECT_FLOAT_EQ(gauges[0]->Speed, 29.081f);
  EXPECT_EQ(gauges[0]->Gear, "-1");
  EXPECT_EQ(gauges[1]->SpeedUnitText, "MPH");
}

TEST_F(SpeedometerControlTests, UnitFactors) {
  using U = GameSettings::speedUnits;
  EXPECT_FLOAT_EQ(SpeedometerControl::speedMultiplierFor(U::KMH), 4.68f);
  EXPECT_FLOAT_EQ(SpeedometerControl::speedMultiplierFor(U::MPH), 2.9081f);
  // With no unit chosen the factor is the one for MPH.
  EXPECT_FLOAT_EQ(SpeedometerControl::speedMultiplierFor(U::None), 2.9081f);
}

TEST_F(SpeedometerControlTests, GaugesAddedLaterOrGoneAreSkipped) {
  SpeedometerControl& control = build({"Speedo", "Turbo"});
  auto& late = object->addComponent<SpeedometerUI>();
  late.ControlName = "RPM";
  // The control has already filled its slots by now. The destroyed gauge's slot must read as null,
  // and the late RPM gauge must stay unfed.
  engine::GameObject::destroy(gauges[1]);
  GameManager::instance().session().car.speed = 1;
  frames(2);
  EXPECT_EQ(control.oSpeedoForRPM.get(), nullptr);
  EXPECT_EQ(control.oSpeedoForTurbo.get(), nullptr);
  EXPECT_EQ(late.Speed, 0);
  EXPECT_FLOAT_EQ(gauges[0]->Speed, 4.68f);
}

}  // namespace
}  // namespace velmorine
