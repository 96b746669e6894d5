/*
 * Covers the player's saved data: first-run defaults, stars for each level and the star total. The
 * model writes to the preference store and reads from it, so the tests look at both sides, the
 * methods and the raw keys. Creating the model is what stores the defaults, and a restart in
 * between shows that they are not applied twice.
 */
#include <gtest/gtest.h>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/catalogue/player_model.hpp"

namespace velmorine {
namespace {

using testing::restartCatalogue;
using PlayerModelTest = testing::FreshCatalogue;
using engine::Preferences;

TEST_F(PlayerModelTest, FirstRunStoresTheDefaultsAndLaterRunsKeepTheirValues) {
  PlayerModel::instance();
  EXPECT_EQ(Preferences::getInt("player_first_run"), 1);
  EXPECT_EQ(Preferences::getString("sensetivity"), "Fast");
  EXPECT_EQ(Preferences::getString("ControlType"), "LRButtons");
  EXPECT_EQ(Preferences::getString("SpeedUnits"), "KMH");

  // All three differ from the defaults, so a second run that stored the defaults again would be
  // noticed.
  Preferences::setString("ControlType", "SWheel");
  Preferences::setString("SpeedUnits", "MPH");
  Preferences::setString("sensetivity", "Slow");
  // Drops what is held in memory but leaves the store, as a new run of the program would find it.
  restartCatalogue();
  PlayerModel::instance();
  EXPECT_EQ(Preferences::getString("ControlType"), "SWheel");
  EXPECT_EQ(Preferences::getString("SpeedUnits"), "MPH");
  EXPECT_EQ(PlayerModel::instance().getSensetivity(), "Slow");
}

TEST_F(PlayerModelTest, StarsUseTheLevelAndTotalKeys) {
  PlayerModel& model = PlayerModel::instance();
  EXPECT_EQ(model.getLevelStars("Saleen", 2), 0);
  EXPECT_EQ(model.getTotalStars(), 0);
  model.setLevelStars("Saleen", 2, 3);
  model.setTotalStars(17);
  // The key is built from the group and the level index, which keeps Saleen 2 apart from Saleen 0
  // below.
  EXPECT_EQ(Preferences::getInt("level_stars_Saleen_2", -1), 3);
  EXPECT_EQ(Preferences::getInt("total_stars", -1), 17);
  EXPECT_EQ(model.getLevelStars("Saleen", 2), 3);
  EXPECT_EQ(model.getLevelStars("Saleen", 0), 0);
  EXPECT_EQ(model.getTotalStars(), 17);
}

TEST_F(PlayerModelTest, StoredCountsOutsideTheirRangeAreLoggedAndClamped) {
  PlayerModel& model = PlayerModel::instance();
  struct Case {
    const char* key;
    int stored;
    int expected;
  };
  // A level holds 0 to 3 stars, and the total stops at 162, which is 54 levels times 3.
  const Case cases[] = {
      {"level_stars_Audi_1", -4, 0},
      {"level_stars_Audi_1", 99, 3},
      {"total_stars", -1, 0},
      {"total_stars", 100000, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.stored));
    Preferences::setInt(c.key, c.stored);
    engine::LogCapture log;
    // Any key other than the total is read as Audi level 1, so a case for another level needs a
    // change here too.
    int read = std::string(c.key) == "total_stars" ? model.getTotalStars()
                                                   : model.getLevelStars("Audi", 1);
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(log.count(c.key), 1);
    EXPECT_EQ(Preferences::getInt(c.key), c.stored);  // reading never rewrites the store
  }
}

}  // namespace
}  // namespace velmorine
