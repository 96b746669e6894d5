/*
 * Checks how keys are assigned to controls: defaults, reassignment, storage and the table handed
 * to the engine's input. A change made with setKey updates the lists of the actions involved,
 * stores them under KeyBinding_ keys and reaches the input bindings in the same call. The second
 * test is one running sequence, so its later steps depend on the keys moved earlier.
 */
#include "velmorine/catalogue/key_bindings.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/fresh_state.hpp"

namespace velmorine {
namespace {

using KeyBindingsTest = testing::FreshCatalogue;
using Keys = std::vector<std::string>;

// Searches for the exact pair, so one input can be found under several controls, as Escape is for
// both Pause and kMenuBack.
bool bound(const std::string& input, const std::string& control) {
  const auto table = KeyBindings::table();
  return std::find(table.begin(), table.end(), engine::InputBinding{input, control}) != table.end();
}

TEST_F(KeyBindingsTest, DefaultsCoverTheRaceActionsTheGamepadAndTheMenuKeys) {
  EXPECT_EQ(KeyBindings::keysFor("GasPedal"), (Keys{"Up", "W"}));
  EXPECT_EQ(KeyBindings::keysFor("Pause"), (Keys{"Escape", "P"}));
  EXPECT_TRUE(bound("Pad:a", "GasPedal"));
  EXPECT_TRUE(bound("Pad:leftx-", "RollLeft"));
  EXPECT_TRUE(bound("Return", KeyBindings::kMenuPress));
  EXPECT_TRUE(bound("Escape", KeyBindings::kMenuBack));
  EXPECT_TRUE(bound("Pad:b", KeyBindings::kMenuBack));
  for (const KeyAction& a : KeyBindings::actions())
    EXPECT_FALSE(KeyBindings::keysFor(a.control).empty()) << a.control;
}

TEST_F(KeyBindingsTest, AKeyGivenToAnActionIsTakenFromTheOneThatHadIt) {
  // W replaces HandBrake's whole list, so Space goes too, while GasPedal drops from Up and W to Up
  // alone. Both changed lists are stored.
  ASSERT_TRUE(KeyBindings::setKey("HandBrake", "W"));
  EXPECT_EQ(KeyBindings::keysFor("HandBrake"), Keys{"W"});
  EXPECT_EQ(KeyBindings::keysFor("GasPedal"), Keys{"Up"});
  EXPECT_EQ(engine::Preferences::getString("KeyBinding_HandBrake"), "W");
  EXPECT_EQ(engine::Preferences::getString("KeyBinding_GasPedal"), "Up");
  EXPECT_TRUE(bound("W", "HandBrake"));
  EXPECT_FALSE(bound("Space", "HandBrake"));
  EXPECT_FALSE(bound("W", "GasPedal"));
  // Applied to the engine's input at once.
  EXPECT_EQ(engine::Input::bindings(), KeyBindings::table());

  ASSERT_TRUE(KeyBindings::setKey("GasPedal", "Up"));  // its own key again: nothing else moves
  EXPECT_EQ(KeyBindings::keysFor("HandBrake"), Keys{"W"});
  // R moves although RefreshButton is left with no key; the change is not refused to prevent that.
  ASSERT_TRUE(KeyBindings::setKey("SwitchCamera", "R"));  // the only key of another action
  EXPECT_TRUE(KeyBindings::keysFor("RefreshButton").empty());
  KeyBindings::resetToDefaults();
  EXPECT_EQ(KeyBindings::keysFor("GasPedal"), (Keys{"Up", "W"}));
  EXPECT_FALSE(engine::Preferences::hasKey("KeyBinding_HandBrake"));
}

TEST_F(KeyBindingsTest, UnusableNamesAreRefusedAndBadStoredListsFallBackToTheDefaults) {
  // The comma is refused because it separates keys in a stored list.
  for (const char* bad : {"", "A,B", "ThisKeyNameIsFarLongerThanAnyKeyNameIs"})
    EXPECT_FALSE(KeyBindings::setKey("GasPedal", bad)) << bad;
  EXPECT_FALSE(KeyBindings::setKey("Fly", "F"));
  EXPECT_FALSE(engine::Preferences::hasKey("KeyBinding_GasPedal"));

  // The empty entry between the commas makes this list malformed, which is logged once.
  engine::Preferences::setString("KeyBinding_RollLeft", "Left,,A");
  engine::LogCapture log;
  EXPECT_EQ(KeyBindings::keysFor("RollLeft"), (Keys{"Left", "A"}));
  EXPECT_EQ(log.count("\"KeyBinding_RollLeft\""), 1);
}

}  // namespace
}  // namespace velmorine
