// The pace of the stars: at the finish it agrees with the star rules, between splits it spreads a
// star's time evenly, and a count-down's bonuses to come are estimated from those collected.
#include "velmorine/race/star_pace.hpp"

#include <gtest/gtest.h>

#include "velmorine/race/lap_type.hpp"
#include "velmorine/race/race_session.hpp"

namespace velmorine {
namespace {

Level lapLevel() {  // three laps against 60 s, 20 s a lap, three stars with 30 s left
  Level l(0, "Laps", "lap", "city");
  l.gameTimeLimit = 60;
  l.checkPointTimeToAdd = 20;
  l.neededCheckpointsCount = 3;
  l.goodFinishTime = 30;
  return l;
}

Level checkpointLevel() {  // four checkpoints against 30 s
  Level l(1, "Points", "checkpoints", "city");
  l.gameTimeLimit = 30;
  l.neededCheckpointsCount = 4;
  l.goodFinishTime = 20;
  return l;
}

Level raceLevel() {  // a race to the finish, three stars within 60 s, two within 75 s
  Level l(3, "Race", "racing", "city");
  l.goodFinishTime = 60;
  return l;
}

TEST(StarPace, SplitsOfAStarAreItsTimeSpreadEvenly) {
  const Level lap = lapLevel();
  // From the release (1 s after the start) the three-star run has 60 + 2 * 20 - 30 - 1 = 69 s:
  // 23 s a lap.
  struct Case {
    int split;
    float sinceRelease, clock;
    int stars;
    float behind;
  };
  const Case cases[] = {
      {1, 20, 60 + 20 - 21, 3, -3},     // three seconds under the 23 s of the first lap
      {1, 25, 60 + 20 - 26, 3, 2},      // two over
      {2, 46, 60 + 40 - 47, 3, 0},      // on the pace at the second lap
      {2, 46, 60 + 40 - 47, 2, -7},     // 2 stars: 30 * 0.65 = 19.5 s left, 79.5 s, 53 s at 2
      {1, 20, 60 + 20 - 21, 1, -13.f},  // 1 star: 99 s, 33 s a lap
  };
  for (const Case& c : cases) {
    const auto behind = star_pace::behindStar(lap, c.stars, {c.split, c.sinceRelease, c.clock, 1});
    ASSERT_TRUE(behind);
    EXPECT_NEAR(*behind, c.behind, 1e-3) << c.split << " " << c.stars;
  }
  // Checkpoint bonuses vary: those to come are taken as those so far (10 s in two: 20 s in
  // four). Three stars allow 30 + 20 - 20 - 0 = 30 s, 15 s at the second checkpoint.
  const auto points = star_pace::behindStar(checkpointLevel(), 3, {2, 17, 30 + 10 - 17, 0});
  ASSERT_TRUE(points);
  EXPECT_NEAR(*points, 2, 1e-3);
}

TEST(StarPace, AtTheFinishThePaceIsBehindExactlyWhenTheStarIsEarned) {
  // The lap mission's finish: the clock after the last lap decides the stars.
  RaceSession race;
  race.level = lapLevel();
  LapType laps;
  for (float clock : {35.f, 30.5f, 29.5f, 20.f, 19.f, 5.f}) {
    race.timerTime = clock;
    const float sinceRelease = 60 + 40 - 1 - clock;
    const int stars = laps.calculateLevelStars(race);
    for (int s = 1; s <= 3; ++s) {
      const auto behind = star_pace::behindStar(lapLevel(), s, {3, sinceRelease, clock, 1});
      ASSERT_TRUE(behind);
      EXPECT_EQ(*behind <= 0, stars >= s) << "clock " << clock << ", star " << s;
    }
  }
  // A race: its time from the start decides; the first star has no limit.
  EXPECT_FALSE(star_pace::behindStar(raceLevel(), 1, {1, 50, 51, 1}));
  EXPECT_NEAR(*star_pace::behindStar(raceLevel(), 3, {1, 57, 58, 1}), -2, 1e-4);
  EXPECT_NEAR(*star_pace::behindStar(raceLevel(), 2, {1, 80, 81, 1}), 6, 1e-4);
}

TEST(StarPace, NextStarThresholdsAndTexts) {
  EXPECT_EQ(star_pace::nextStar(lapLevel(), 0), 1);
  EXPECT_EQ(star_pace::nextStar(lapLevel(), 2), 3);
  EXPECT_EQ(star_pace::nextStar(lapLevel(), 3), 3);
  EXPECT_EQ(star_pace::nextStar(raceLevel(), 0), 2);  // any finish earns the first
  EXPECT_EQ(star_pace::thresholdsText(lapLevel()),
            "3 STARS 0:30.0 LEFT   2 STARS 0:19.5 LEFT   1 STAR IN TIME");
  EXPECT_EQ(star_pace::thresholdsText(raceLevel()),
            "3 STARS UNDER 1:00.0   2 STARS UNDER 1:15.0   1 STAR FINISH");
  Level jump(2, "Jump", "jump", "city");
  jump.gameTimeLimit = 20;
  EXPECT_FALSE(star_pace::hasPace(jump));
  EXPECT_EQ(star_pace::thresholdsText(jump), "");
  EXPECT_FALSE(star_pace::behindStar(jump, 3, {1, 5, 5, 1}));
  EXPECT_EQ(star_pace::deltaText(1.36f), "+1.4");
  EXPECT_EQ(star_pace::deltaText(-0.04f), "-0.0");
  EXPECT_EQ(star_pace::deltaText(0.03f), "+0.0");  // behind, as its colour says
  EXPECT_EQ(star_pace::deltaText(0), "-0.0");
  EXPECT_EQ(star_pace::deltaText(-12.25f), "-12.3");
}

}  // namespace
}  // namespace velmorine
