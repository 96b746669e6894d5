/*
 * Checks how two player settings, control type and speed units, travel between enum values and the
 * text kept under the "ControlType" and "SpeedUnits" preference keys. The fixture installs an
 * empty store before each test, so a test sees only the text it puts there or that the settings
 * code writes back. Reads are expected to follow the installed store at once, and missing or
 * unknown text to turn into a default that is also stored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/catalogue/game_settings.hpp"

namespace velmorine {
namespace {

using GameSettingsTest = testing::FreshCatalogue;
using engine::Preferences;
using C = GameSettings::controlType;
using U = GameSettings::speedUnits;

TEST_F(GameSettingsTest, EachReadAnswersWhatTheStoreHoldsNow) {
  Preferences::setString("ControlType", "Gyro");
  Preferences::setString("SpeedUnits", "MPH");
  EXPECT_EQ(GameSettings::getControlType(), C::Gyro);
  EXPECT_EQ(GameSettings::getSpeedUnits(), U::MPH);
  Preferences::setString("ControlType", "SWheel");
  Preferences::setString("SpeedUnits", "KMH");
  EXPECT_EQ(GameSettings::getControlType(), C::SWheel);
  EXPECT_EQ(GameSettings::getSpeedUnits(), U::KMH);
  // Another store swapped in (as a replay's playback does) is read from the next call on.
  Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
  Preferences::setString("ControlType", "Gyro");
  EXPECT_EQ(GameSettings::getControlType(), C::Gyro);
  // The new store has no SpeedUnits yet, so this KMH is the default; the change from SWheel to
  // Gyro is what shows the swap.
  EXPECT_EQ(GameSettings::getSpeedUnits(), U::KMH);
}

TEST_F(GameSettingsTest, SettersWriteMemberNames) {
  GameSettings::setControlType(C::SWheel);
  GameSettings::setSpeedUnits(U::MPH);
  EXPECT_EQ(Preferences::getString("ControlType"), "SWheel");
  EXPECT_EQ(Preferences::getString("SpeedUnits"), "MPH");
  EXPECT_EQ(GameSettings::getControlType(), C::SWheel);
  EXPECT_EQ(GameSettings::getSpeedUnits(), U::MPH);
  // Pins the numeric values too, so reordering the enums fails here even though the store holds
  // names.
  EXPECT_EQ(static_cast<int>(C::LRButtons), 2);
  EXPECT_EQ(static_cast<int>(U::KMH), 1);
}

TEST_F(GameSettingsTest, MissingKeysApplyAndStoreTheDefaults) {
  EXPECT_EQ(GameSettings::getControlType(), C::LRButtons);
  EXPECT_EQ(GameSettings::getSpeedUnits(), U::KMH);
  // The reads above must come first: they are what writes the defaults.
  EXPECT_EQ(Preferences::getString("ControlType"), "LRButtons");
  EXPECT_EQ(Preferences::getString("SpeedUnits"), "KMH");
}

TEST_F(GameSettingsTest, TextThatNamesNoMemberIsLoggedAndReplacedByTheDefault) {
  // Matching is by exact name: "gyro" fails on case, and "2" fails although it is the number of
  // LRButtons.
  for (const char* bad : {"Joystick", "None", "gyro", "2"}) {
    SCOPED_TRACE(bad);
    Preferences::setString("ControlType", bad);
    Preferences::setString("SpeedUnits", bad);
    // A new capture for each text, so the counts of 1 below cover this pass alone.
    engine::LogCapture log;
    EXPECT_EQ(GameSettings::getControlType(), C::LRButtons);
    EXPECT_EQ(GameSettings::getSpeedUnits(), U::KMH);
    EXPECT_EQ(log.count("\"ControlType\""), 1);
    EXPECT_EQ(log.count("\"SpeedUnits\""), 1);
    EXPECT_EQ(Preferences::getString("ControlType"), "LRButtons");
    EXPECT_EQ(Preferences::getString("SpeedUnits"), "KMH");
  }
}

}  // namespace
}  // namespace velmorine
