/*
 * Pins the car table that Vehicles serves: its contents and order, its look-ups by id and name,
 * and the car a win unlocks. The rows typed here are compared with the shared instance's entries,
 * and the unlock cases rest on the same star thresholds, so changing a threshold can mean updating
 * both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmorine/catalogue/vehicles.hpp"

namespace velmorine {
namespace {

struct ExpectedVehicle {
  int id;
  const char* name;
  float engine, speed, brakes, controls;
  int minStarsToUnlock;
  int speedometer;
};

// The showroom's car table, typed independently of the program's table.
const std::vector<ExpectedVehicle> kExpected = {
    {0, "Lamborghini", 0.9f, 0.8f, 0.5f, 0.7f, 0, 3}, {1, "Audi", 0.7f, 0.8f, 0.5f, 0.7f, 0, 1},
    {2, "Chevrolet", 0.6f, 0.5f, 0.5f, 0.3f, 28, 0},  {3, "Saleen", 0.8f, 0.85f, 0.8f, 0.5f, 42, 3},
    {4, "Nissan", 0.5f, 0.5f, 0.5f, 0.4f, 56, 0},     {5, "Mustang", 1.0f, 0.6f, 0.7f, 0.7f, 70, 4},
    {6, "Acura", 0.8f, 0.9f, 0.6f, 0.7f, 85, 0},      {7, "Aston", 0.9f, 0.9f, 0.65f, 0.8f, 99, 3},
    {8, "Ferrari", 1.0f, 1.0f, 0.75f, 0.9f, 113, 1},
};

TEST(VehiclesTest, EveryCarMatchesTheCarTableInOrder) {
  const Vehicles& vehicles = Vehicles::instance();
  // Has to end the test on a mismatch: the loop indexes kExpected by position, and an extra car
  // would read past its end.
  ASSERT_EQ(vehicles.getLevels().size(), kExpected.size());
  std::size_t position = 0;
  for (const auto& [name, car] : vehicles.getLevels()) {
    const ExpectedVehicle& row = kExpected[position++];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(car.id, row.id);
    EXPECT_EQ(car.name, row.name);
    EXPECT_FLOAT_EQ(car.engine, row.engine);
    EXPECT_FLOAT_EQ(car.speed, row.speed);
    EXPECT_FLOAT_EQ(car.brakes, row.brakes);
    EXPECT_FLOAT_EQ(car.controls, row.controls);
    EXPECT_EQ(car.minStarsToUnlock, row.minStarsToUnlock);
    EXPECT_EQ(car.speedometer, row.speedometer);
    // Compares addresses, so both look-ups must return the table's own entry, not an equal copy.
    ASSERT_EQ(vehicles.getByIndex(row.id), &car);
    ASSERT_EQ(vehicles.getByName(row.name), &car);
  }
}

TEST(VehiclesTest, LookUpsOutsideTheTableFindNothing) {
  const Vehicles& vehicles = Vehicles::instance();
  // Ids run from 0 to 8, so 9 is the first one past the end.
  EXPECT_EQ(vehicles.getByIndex(9), nullptr);
  EXPECT_EQ(vehicles.getByIndex(-1), nullptr);
  EXPECT_EQ(vehicles.getByName("Bugatti"), nullptr);
  EXPECT_EQ(vehicles.getByName(""), nullptr);
  EXPECT_EQ(vehicles.getByName("saleen"), nullptr);  // names are exact
  const Vehicle* aston = vehicles.getByName("Aston");
  ASSERT_NE(aston, nullptr);
  EXPECT_EQ(aston->speedometer, 3);
}

TEST(VehiclesTest, UnlockedVehicleIsTheFirstThresholdCrossedByAWin) {
  struct Case {
    int before, after;
    const char* expected;  // null: nothing unlocked
  };
  // A car is unlocked when before < threshold <= after, and the first such car in the table wins.
  // Going from 55 to 86 crosses 56, 70 and 85 and gives Nissan; 28 to 30 gives nothing, as 28 was
  // already reached.
  const Case cases[] = {
      {27, 30, "Chevrolet"}, {28, 30, nullptr},   {41, 42, "Saleen"},    {0, 3, nullptr},
      {69, 70, "Mustang"},   {68, 69, nullptr},   {0, 162, "Chevrolet"}, {55, 86, "Nissan"},
      {112, 113, "Ferrari"}, {113, 162, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
    const Vehicle* unlocked = Vehicles::instance().getUnlockedVehicle(c.before, c.after);
    if (c.expected == nullptr) {
      EXPECT_EQ(unlocked, nullptr);
    } else {
      ASSERT_NE(unlocked, nullptr);
      EXPECT_EQ(unlocked->name, c.expected);
    }
  }
}

}  // namespace
}  // namespace velmorine
