/*
 * Exercises the rating prompt through choose(), which stands for a button press, and reads the
 * outcome from the stored rating flag and the record of opened links. The layout test needs no
 * prompt object, as buttonRect() is static.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/platform/url_opener.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/services/popup_presenters.hpp"
#include "velmorine/services/rate_us_util.hpp"

using namespace velmorine;

namespace {

class RatePromptTest : public testing_support::EngineTest {};

TEST_F(RatePromptTest, EachButtonDoesWhatItSays) {
  // Links are only recorded, so the test launches nothing.
  engine::UrlOpener::setRecordOnly(true);
  engine::UrlOpener::clearOpened();
  auto& prompt = engine::GameObject::create("Services")->addComponent<RatePromptPresenter>();
  using C = RatePromptPresenter::Choice;

  prompt.open();
  prompt.choose(C::Later);  // closes only
  EXPECT_FALSE(prompt.isOpen());
  EXPECT_FALSE(RateUsUtil::isRatingDone());

  prompt.open();
  prompt.choose(C::No);  // never again, nothing opened
  EXPECT_TRUE(RateUsUtil::isRatingDone());
  EXPECT_TRUE(engine::UrlOpener::opened().empty());

  // The No choice has set the flag; it is removed so that the check below proves Rate sets it too.
  engine::Preferences::deleteKey("player_rating_done");
  prompt.open();
  prompt.choose(C::Rate);  // the store page, and never again
  EXPECT_TRUE(RateUsUtil::isRatingDone());
  EXPECT_EQ(engine::UrlOpener::opened(), (std::vector<std::string>{RateUsUtil::rateUrl}));
}

TEST_F(RatePromptTest, TheThreeButtonsSitSideBySideOnScreen) {
  using C = RatePromptPresenter::Choice;
  engine::Rect rate = RatePromptPresenter::buttonRect(C::Rate, 1280, 720);
  engine::Rect later = RatePromptPresenter::buttonRect(C::Later, 1280, 720);
  engine::Rect no = RatePromptPresenter::buttonRect(C::No, 1280, 720);
  // With the order fixed from left to right, checking the two outer edges keeps all three buttons
  // within the width.
  EXPECT_LT(rate.x + rate.w, later.x);
  EXPECT_LT(later.x + later.w, no.x);
  EXPECT_GE(rate.x, 0);
  EXPECT_LE(no.x + no.w, 1280);
}

}  // namespace
