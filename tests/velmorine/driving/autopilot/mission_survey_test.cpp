// The seconds of driving each star allows, from a level's numbers: what the content report
// divides a route by.
#include "velmorine/driving/autopilot/mission_survey.hpp"

#include <gtest/gtest.h>

namespace velmorine {
namespace {

Level level(const char* type, float limit, float bonus, int count, float good) {
  Level l(0, "test", type, "city");
  l.gameTimeLimit = limit;
  l.checkPointTimeToAdd = bonus;
  l.neededCheckpointsCount = count;
  l.goodFinishTime = good;
  return l;
}

TEST(MissionSurvey, SecondsEachStarAllowsFollowTheRulesOfEachMode) {
  struct Case {
    Level level;
    float bonus;
    std::optional<float> one, two, three;
  } cases[] = {
      // Two laps of 155 s and 155 s more: 3 stars leave 35 s, 2 stars 22.75 s, 1 star 0 s; the
      // car is on the road a second after the clock starts.
      {level("lap", 155, 155, 2, 35), 0, 309.0f, 286.25f, 274.0f},
      // Four checkpoints of 65 s each on 65 s, the template taking 40 s off each.
      {level("checkpoints", 65, 65, 4, 30), -40, 164.0f, 144.5f, 134.0f},
      {level("racing", 0, 0, 0, 80), 0, std::nullopt, 99.0f, 79.0f},
      {level("jump", 0, 0, 0, 0), 0, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level.gameType);
    const std::optional<float> want[] = {c.one, c.two, c.three};
    for (int stars = 1; stars <= 3; ++stars) {
      const std::optional<float> got = secondsForStars(c.level, stars, c.bonus);
      ASSERT_EQ(got.has_value(), want[stars - 1].has_value()) << stars;
      if (got) {
        EXPECT_NEAR(*got, *want[stars - 1], 1e-3f) << stars;
      }
    }
  }
}

}  // namespace
}  // namespace velmorine
