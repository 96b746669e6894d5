/*
 * Sends trigger words to games started in several modes and reads back the session: progress text,
 * time left, finished and win flags, and stars. Waking the game leaves a rule object in the
 * session's gameTypeHandler, and enterPositionEvent feeds the words to that rule. No clock
 * component runs here, so tests that need a certain time left write timerTime themselves. Online
 * wins go to the session's controller and leave the session unfinished.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/offroad_type.hpp"
#include "velmorine/race/online_race_controller.hpp"
#include "velmorine/race/race_fixture.hpp"
#include "velmorine/race/timer_util.hpp"

namespace velmorine {
namespace {

using GameModesTest = testing::RaceFixture;
using Sounds = std::vector<std::string>;

TEST_F(GameModesTest, LapCountsOnlyAfterTwoSecurityPointsAndAddsTheBonusUntilTheWin) {
  startMission("Saleen", 1);  // "2 - Lap": 2 laps, 120 s limit, 120 s per lap
  GameManager& gm = game();
  EXPECT_EQ(gm.session().checkPointInfo, "0/2");
  EXPECT_FLOAT_EQ(gm.session().timerTime, 120);

  // A finish with too few security points behind it is ignored, so neither the start line nor
  // driving back over it earns a lap or its 120 s.
  gm.enterPositionEvent("finish");  // the start line
  gm.enterPositionEvent("finish");
  EXPECT_EQ(gm.session().checkPointInfo, "0/2");
  EXPECT_FLOAT_EQ(gm.session().timerTime, 120);

  gm.enterPositionEvent("securitypoint");
  gm.enterPositionEvent("checkpoint");  // not a lap-mode word
  gm.enterPositionEvent("securitypoint");
  gm.enterPositionEvent("finish");
  EXPECT_EQ(gm.session().checkPointInfo, "1/2");
  EXPECT_EQ(sounds.played(), (Sounds{"check"}));
  EXPECT_FLOAT_EQ(gm.session().timerTime, 240);
  // The count is back at zero after a counted lap. Otherwise the points of one lap would let every
  // later finish count as well.
  EXPECT_EQ(GameManager::instance().session().gameTypeHandler->passedSecurityPositionCount, 0);
  EXPECT_FALSE(gm.session().isGameFinished);

  for (int i = 0; i < 3; ++i) gm.enterPositionEvent("securitypoint");  // more than 2 is the same
  gm.enterPositionEvent("finish");
  EXPECT_EQ(gm.session().checkPointInfo, "2/2");
  EXPECT_TRUE(gm.session().isGameFinished);
  EXPECT_TRUE(gm.session().isWin);
  EXPECT_FLOAT_EQ(gm.session().timerTime, 240);  // the winning lap adds nothing
  EXPECT_EQ(sounds.played(), (Sounds{"check", "check", "win"}));
}

TEST_F(GameModesTest, CheckpointsWinOnTheLastOneAndIgnoreFinishLines) {
  startMission("Lamborghini", 0);  // "1 - Checkpoints": 4 checkpoints
  GameManager& gm = game();
  EXPECT_EQ(gm.session().checkPointInfo, "0/4");
  gm.enterPositionEvent("finish");
  gm.enterPositionEvent("securitypoint");
  EXPECT_EQ(gm.session().checkPointInfo, "0/4");
  // The finished flag is read before each event, so a win one checkpoint too early would fail in
  // the fourth pass.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(gm.session().isGameFinished);
    gm.enterPositionEvent("checkpoint");
    EXPECT_EQ(gm.session().checkPointInfo, std::to_string(i) + "/4");
  }
  EXPECT_TRUE(gm.session().isWin);
  EXPECT_EQ(sounds.played(), (Sounds{"check", "check", "check", "check", "win"}));
}

// Both star limits are inclusive: the good-finish time g and 0.65 g. For g = 30 they are 30 and
// 19.5 s left, for g = 35 they are 35 and 22.75 s. Anything less still earns one star, even with
// no time left.
TEST_F(GameModesTest, TimedStarRuleUsesTheTimeLeftAgainstTheGoodFinishTime) {
  struct Case {
    const char* car;
    int index;  // a lap or checkpoint level with that good-finish time
    float left;
    int stars;
  };
  const Case cases[] = {
      {"Lamborghini", 0, 30.0f, 3},  {"Lamborghini", 0, 29.99f, 2},  // g = 30
      {"Lamborghini", 0, 19.5f, 2},  {"Lamborghini", 0, 19.4f, 1},
      {"Lamborghini", 1, 35.0f, 3},  {"Lamborghini", 1, 22.75f, 2},  // g = 35
      {"Lamborghini", 1, 22.74f, 1}, {"Lamborghini", 1, 0.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.car) + " " + std::to_string(c.index) + " " + std::to_string(c.left));
    startMission(c.car, c.index);
    game().session().timerTime = c.left;
    EXPECT_EQ(GameManager::instance().session().gameTypeHandler->calculateLevelStars(
                  GameManager::instance().session()),
              c.stars);
  }
}

TEST_F(GameModesTest, TimedModesLoseWhenTheCountDownRunsOut) {
  for (int index : {0, 1}) {  // checkpoints, then lap
    startMission("Lamborghini", index);
    game().timerFinished();
    EXPECT_TRUE(game().session().isGameFinished);
    EXPECT_FALSE(game().session().isWin);
  }
}

TEST_F(GameModesTest, RaceStarsCountGameTimeSinceAwakeWithoutPauses) {
  startMission("Lamborghini", 2);  // "3 - Race", g = 85
  GameManager& gm = game();
  EXPECT_EQ(gm.session().checkPointInfo, "");
  gm.enterPositionEvent("checkpoint");
  gm.enterPositionEvent("securitypoint");
  EXPECT_FALSE(gm.session().isGameFinished);

  // The rule measures game time from gameStartTime, and game time stands still while paused. 40 s
  // before the popup and 45 s after it make 85 s, the three-star limit; counting the popup would
  // give 115 s and one star.
  advanceGameTime(40);
  TimerUtil::pause();
  engine::Engine::instance().runFrames(47 * 30);  // 30 s in the pause popup
  TimerUtil::release();
  advanceGameTime(45);
  EXPECT_NEAR(engine::Time::time() - gm.session().gameStartTime, 85.0f, 1e-3f);
  EXPECT_EQ(GameManager::instance().session().gameTypeHandler->calculateLevelStars(
                GameManager::instance().session()),
            3);
  // The two-star limit is 106.25 s, so 106 s is just inside it and one more second costs a star.
  advanceGameTime(21);  // 106 <= 85 x 1.25
  EXPECT_EQ(GameManager::instance().session().gameTypeHandler->calculateLevelStars(
                GameManager::instance().session()),
            2);
  advanceGameTime(1);  // 107
  EXPECT_EQ(GameManager::instance().session().gameTypeHandler->calculateLevelStars(
                GameManager::instance().session()),
            1);

  gm.enterPositionEvent("finish");
  EXPECT_TRUE(gm.session().isWin);
}

TEST_F(GameModesTest, JumpWinsAtTheFinishWithThreeStars) {
  startMission("Lamborghini", 3);  // "4 - Jump"
  game().enterPositionEvent("checkpoint");
  EXPECT_FALSE(game().session().isGameFinished);
  game().enterPositionEvent("finish");
  EXPECT_TRUE(game().session().isWin);
  // Reading the stars from PlayerModel rather than from the rule shows that the win also stored
  // them.
  EXPECT_EQ(PlayerModel::instance().getLevelStars("Lamborghini", 3), 3);
}

TEST_F(GameModesTest, FreeDriveHasNoGoal) {
  Registry::setSelectedVehicle("Audi");
  game().gameType = GameManager::GameType::SPORT;
  game().awakeGame();
  // These words contain two security points followed by a finish, which would complete a lap in
  // lap mode.
  for (const char* word : {"finish", "checkpoint", "securitypoint", "securitypoint", "finish"})
    game().enterPositionEvent(word);
  game().registerCheckpoint();
  game().timerFinished();
  EXPECT_FALSE(game().session().isGameFinished);
  EXPECT_EQ(game().session().checkPointInfo, "");
}

// Counts the wins reported to it and ignores the other callbacks. A count, unlike a flag, also
// exposes a win reported twice.
class CountingController : public OnlineRaceController {
 public:
  void winGame() override { ++wins; }
  void looseGame() override {}
  void challengeStarted() override {}
  void spawnOnlineCar() override {}
  int wins = 0;
};

TEST_F(GameModesTest, OnlineLapRaceWinsThroughTheRaceController) {
  CountingController controller;
  Registry::setSelectedVehicle("Audi");
  game().gameType = GameManager::GameType::ONLINE;
  Level online(7, "Online Race", "online", "mountains");  // as the menu builds it: 1 lap
  online.neededCheckpointsCount = 1;
  game().setCurrentLevel(online);
  game().awakeGame();
  // The controller is a local of this test, so no event may reach it after the body ends.
  game().session().controller = &controller;
  EXPECT_EQ(game().session().checkPointInfo, "0/1");

  game().enterPositionEvent("finish");
  game().enterPositionEvent("securitypoint");
  game().enterPositionEvent("finish");  // one security point only
  EXPECT_EQ(controller.wins, 0);
  // Two fresh points are passed, so the lap counts whether or not the early finish cleared the
  // first one.
  game().enterPositionEvent("securitypoint");
  game().enterPositionEvent("securitypoint");
  game().enterPositionEvent("finish");
  EXPECT_EQ(controller.wins, 1);
  EXPECT_EQ(game().session().checkPointInfo, "1/1");
  EXPECT_FALSE(game().session().isGameFinished);  // the controller ends the race, not the rule
}

TEST_F(GameModesTest, OnlineWinWithoutAControllerIsLoggedNotCrashed) {
  game().gameType = GameManager::GameType::ONLINE;
  game().awakeGame();
  engine::LogCapture log;
  // No level is set here, yet two laps are needed, as the 2/2 shows. The first lap has no win to
  // report; the second does, and the missing controller costs one log line.
  for (int lap = 0; lap < 2; ++lap)
    for (const char* word : {"securitypoint", "securitypoint", "finish"})
      game().enterPositionEvent(word);
  EXPECT_EQ(game().session().checkPointInfo, "2/2");
  EXPECT_EQ(log.count("no race controller"), 1);
}

TEST_F(GameModesTest, OffroadCountsRegisteredCheckpointsAndWinsAtTheFinish) {
  startMission("Saleen", 0);
  // Must follow startMission, which wakes the game and leaves the level's own rule in this slot.
  GameManager::instance().session().gameTypeHandler = std::make_unique<OffroadType>();
  game().session().timerTime = 20;  // 20 of 30 left: 2 stars
  GameManager& gm = game();
  // The goal is the number of registered checkpoints, three here, and not the level's own seven.
  for (int i = 0; i < 3; ++i) gm.registerCheckpoint();
  EXPECT_EQ(gm.session().checkPointInfo, "0/3");
  gm.enterPositionEvent("checkpoint");
  gm.enterPositionEvent("checkpoint");
  EXPECT_EQ(gm.session().checkPointInfo, "2/3");
  // At 2/3 a finish neither wins nor loses, and the checkpoints already passed stay counted.
  gm.enterPositionEvent("finish");
  EXPECT_FALSE(gm.session().isGameFinished);
  gm.enterPositionEvent("checkpoint");
  EXPECT_FALSE(gm.session().isGameFinished);  // only a finish decides
  gm.enterPositionEvent("finish");
  EXPECT_TRUE(gm.session().isWin);
  // 20 s lies between 30 x 0.65 = 19.5 and 30, hence two stars. Passing checkpoints left timerTime
  // alone; a bonus would have lifted the result to three.
  EXPECT_EQ(PlayerModel::instance().getLevelStars("Saleen", 0), 2);
  EXPECT_EQ(sounds.played(), (Sounds{"check", "check", "check", "win"}));
}

}  // namespace
}  // namespace velmorine
