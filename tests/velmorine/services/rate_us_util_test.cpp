/*
 * Checks the stored rating flag and the hand-over of the rating prompt to a presenter. Each test
 * gets a fresh in-memory store, so no flag carries over.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/services/rate_us_util.hpp"

namespace velmorine {
namespace {

class RateUsUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
  }
  // The presenter is static and may hold a lambda that refers to a test's local counter, so it
  // must be cleared before another test can call it.
  void TearDown() override { RateUsUtil::setPresenter({}); }
};

TEST_F(RateUsUtilTest, RatingFlagIsOnlyDoneWhenOneIsStored) {
  EXPECT_FALSE(RateUsUtil::isRatingDone());
  engine::Preferences::setInt("player_rating_done", 2);  // anything but 1 means not yet
  EXPECT_FALSE(RateUsUtil::isRatingDone());
  RateUsUtil::setRatingDone();
  EXPECT_EQ(engine::Preferences::getInt("player_rating_done"), 1);
  EXPECT_TRUE(RateUsUtil::isRatingDone());
}

TEST_F(RateUsUtilTest, ShowDialogLogsUntilAPresenterIsInstalled) {
  {
    // This capture ends with its block, so the one below counts from zero.
    engine::LogCapture log;
    RateUsUtil::showDialog();
    EXPECT_EQ(log.count("Rating prompt requested"), 1);
  }
  int presented = 0;
  RateUsUtil::setPresenter([&] { ++presented; });
  engine::LogCapture log;
  RateUsUtil::showDialog();
  RateUsUtil::showDialog();
  EXPECT_EQ(presented, 2);
  EXPECT_EQ(log.count("Rating prompt requested"), 0);
}

}  // namespace
}  // namespace velmorine
