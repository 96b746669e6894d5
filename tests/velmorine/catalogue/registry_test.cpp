/*
 * Checks how the selected car's name moves between the M_SelectedCarName preference and the copy
 * Registry holds in memory. The first getSelectedVehicle fills the copy from the store, later
 * reads use the copy, and a set or an applied default writes both. The tests depend on starting
 * with no name in memory.
 */
#include <gtest/gtest.h>

#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/catalogue/registry.hpp"

namespace velmorine {
namespace {

using RegistryTest = testing::FreshCatalogue;

TEST_F(RegistryTest, SelectedVehicleLoadsTheCacheFromTheStoreOnce) {
  engine::Preferences::setString("M_SelectedCarName", "Audi");
  // Reports the copy in memory without loading it, so it must come before the next read, which
  // fills it.
  EXPECT_EQ(Registry::getSelectedVehicleFromRegistry(), "");
  EXPECT_EQ(Registry::getSelectedVehicle(), "Audi");
  EXPECT_EQ(Registry::getSelectedVehicleFromRegistry(), "Audi");

  // Later reads answer from memory even if the store changes behind it.
  engine::Preferences::setString("M_SelectedCarName", "Ferrari");
  EXPECT_EQ(Registry::getSelectedVehicle(), "Audi");

  Registry::setSelectedVehicle("Nissan");
  EXPECT_EQ(Registry::getSelectedVehicle(), "Nissan");
  EXPECT_EQ(engine::Preferences::getString("M_SelectedCarName"), "Nissan");
}

TEST_F(RegistryTest, SelectedVehicleWithNothingStoredIsEmpty) {
  EXPECT_EQ(Registry::getSelectedVehicle(), "");
  EXPECT_EQ(Registry::getSelectedVehicleFromRegistry(), "");
}

TEST_F(RegistryTest, DefaultSelectionIgnoresAndOverwritesTheStoredName) {
  engine::Preferences::setString("M_SelectedCarName", "Audi");
  // Memory is still empty here; calling getSelectedVehicle first would load Audi and keep the
  // default out.
  EXPECT_EQ(Registry::getSelectedVehicleOrSetDefault("Saleen"), "Saleen");
  EXPECT_EQ(engine::Preferences::getString("M_SelectedCarName"), "Saleen");
  EXPECT_EQ(Registry::getSelectedVehicle(), "Saleen");
  // Once a name is held in memory the default is not applied.
  EXPECT_EQ(Registry::getSelectedVehicleOrSetDefault("Ferrari"), "Saleen");
}

}  // namespace
}  // namespace velmorine
