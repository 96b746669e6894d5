/*
 * Checks how times are written, how pausing acts on the engine's time scale, and how a stopwatch
 * and the race clock follow game time. In the clock tests a mission is started first, then a
 * TimerScript is put on an object and headless frames are run. The script moves the session's
 * timerTime up or down, shows it on a TextMesh if there is one, and a count-down that reaches zero
 * loses the race. The session owns the time, so tests can read or change it between frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/render_components.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/race/race_components.hpp"
#include "velmorine/race/race_fixture.hpp"
#include "velmorine/race/timer_script.hpp"
#include "velmorine/race/timer_util.hpp"

namespace velmorine {
namespace {

using TimerTest = testing::RaceFixture;

// Fractions are cut, not rounded: 59.99 stays 00:59. Hours appear from 3600 on, so 3725 = 3600 + 2
// x 60 + 5 gives 1:02:05, and negative times show as zero.
TEST(TimerUtilTest, TimeToStringFormatsMinutesSecondsAndUnpaddedHours) {
  struct Case {
    float time;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00"},        {0.99f, "00:00"}, {59.99f, "00:59"}, {65.7f, "01:05"},
      {600, "10:00"},      {3599, "59:59"},  {3600, "1:00:00"}, {3725, "1:02:05"},
      {36000, "10:00:00"}, {-0.5f, "00:00"}, {-125, "00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimerUtil::timeToString(c.time), c.text) << c.time;
}

TEST_F(TimerTest, PauseAndReleaseSetTheTimeScale) {
  TimerUtil::pause();
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  TimerUtil::release();
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  // Release sets the scale to 1 whatever it was before; a slow-motion value of 0.5 is not
  // restored.
  engine::Time::setTimeScale(0.5f);
  TimerUtil::release();
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  TimerUtil::stopTime();
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
}

TEST_F(TimerTest, StopwatchRunsInGameTime) {
  engine::Engine::instance().runFrame();
  TimerUtil watch;
  EXPECT_TRUE(watch.isTimeFinished());  // never started
  EXPECT_TRUE(watch.startTimer(2));
  // Had this second start taken effect, the watch would still be running at 1.9 + 0.2 = 2.1 s,
  // where it is expected to be finished.
  EXPECT_FALSE(watch.startTimer(5));  // already running: unchanged
  advanceGameTime(1.9);
  EXPECT_FALSE(watch.isTimeFinished());
  TimerUtil::pause();
  engine::Engine::instance().runFrames(200);
  EXPECT_FALSE(watch.isTimeFinished());
  TimerUtil::release();
  advanceGameTime(0.2);
  EXPECT_TRUE(watch.isTimeFinished());
  // The stop time is zero again once the watch has been found finished, and it can then be started
  // anew.
  EXPECT_EQ(watch.timerStopTime, 0.0f);
  EXPECT_TRUE(watch.startTimer(1));
  watch.reset();
  EXPECT_EQ(watch.timerStopTime, 0.0f);
}

class ClockTest : public testing::RaceFixture {
 protected:
  TimerScript& addClock() {
    engine::GameObject* display = engine::GameObject::create("Timer");
    display->addComponent<engine::TextMesh>();
    return display->addComponent<TimerScript>();
  }
  // Returns a marker when the script has no text mesh, so a comparison fails with a readable
  // message instead of a null access.
  static std::string shown(const TimerScript& clock) {
    return clock.textMesh ? clock.textMesh->text() : "<no text mesh>";
  }
  int deaths() {
    const auto& e = engine::Analytics::captured();
    return static_cast<int>(std::count_if(
        e.begin(), e.end(), [](const std::string& n) { return n.rfind("level_death_", 0) == 0; }));
  }
};

TEST_F(ClockTest, CountDownLosesTheRaceOnceAtZero) {
  startMission("Ferrari", 0);  // lap, 65 s
  TimerScript& clock = addClock();
  engine::Engine::instance().runFrame();  // the frame's physics step runs before its display
  EXPECT_TRUE(clock.isDownTimer);
  // One physics step takes 0.02 s from the 65 s. The text cuts the fraction, so 64.98 already
  // reads 01:04.
  EXPECT_NEAR(game().session().timerTime, 64.98f, 1e-4f);
  EXPECT_EQ(shown(clock), "01:04");

  advanceGameTime(60);
  EXPECT_EQ(shown(clock), "00:04");
  EXPECT_FALSE(game().session().isGameFinished);
  advanceGameTime(5.1);
  EXPECT_TRUE(game().session().isGameFinished);
  EXPECT_FALSE(game().session().isWin);
  EXPECT_EQ(game().session().timerTime, 0.0f);
  EXPECT_EQ(shown(clock), "00:00");
  // A loss recorded on each later step would add further death events, which is why they are
  // counted here.
  advanceGameTime(2);  // later steps keep reporting; the result stays one loss
  EXPECT_EQ(deaths(), 1);
  EXPECT_EQ(game().session().timerTime, 0.0f);
}

TEST_F(ClockTest, LevelsWithoutALimitCountUpAndNeverReport) {
  startMission("Lamborghini", 2);  // race: no limit, good-finish time 85
  TimerScript& clock = addClock();
  advanceGameTime(100);
  EXPECT_FALSE(clock.isDownTimer);
  EXPECT_NEAR(game().session().timerTime, 100.0f, 0.05f);
  // The clock may stand just short of 100 s, and cutting the fraction then gives 01:39. Passing
  // the good-finish time of 85 s does not end the race.
  EXPECT_EQ(shown(clock), "01:39");
  EXPECT_FALSE(game().session().isGameFinished);

  // The same clock object serves the second mission: its time starts from zero again, reaching 10
  // and not 110, and its text goes blank.
  startMission("Lamborghini", 3);  // jump: no limit, no good-finish time
  advanceGameTime(10);
  EXPECT_NEAR(game().session().timerTime, 10.0f, 0.05f);
  EXPECT_EQ(shown(clock), "");
}

TEST_F(ClockTest, OnlineClockCountsUpFromTheSceneStartWhileWaiting) {
  game().gameType = GameManager::GameType::ONLINE;
  game().awakeGame();
  TimerScript& clock = addClock();
  advanceGameTime(12);  // no challenge started yet
  EXPECT_FALSE(game().session().isGameStarted);
  EXPECT_FALSE(clock.isDownTimer);
  EXPECT_NEAR(game().session().timerTime, 12.0f, 0.05f);
}

TEST_F(ClockTest, PausedClockStandsStillAndBonusTimeKeepsTheDirection) {
  startMission("Saleen", 0);  // checkpoints, 70 s
  TimerScript& clock = addClock();
  advanceGameTime(67);
  TimerUtil::pause();
  const float held = game().session().timerTime;
  engine::Engine::instance().runFrames(47 * 20);
  // Exact equality is right here, since no game time passes at scale zero and nothing is
  // subtracted.
  EXPECT_EQ(game().session().timerTime, held);
  TimerUtil::release();

  // The clock continues from whatever timerTime holds: 3 + 40 - 1 = 42. A value raised from
  // outside does not turn the count-down into a count-up.
  game().session().timerTime = 3;
  game().session().timerTime += 40;  // a checkpoint's bonus
  advanceGameTime(1);
  EXPECT_TRUE(clock.isDownTimer);
  EXPECT_NEAR(game().session().timerTime, 42.0f, 0.05f);
}

TEST_F(ClockTest, SceneDataBuildsTheClockOnItsText) {
  engine::registerRenderComponents();
  registerRaceComponents();
  const auto file = std::filesystem::temp_directory_path() / "velmorine_timer_scene.json";
  {
    // The inner block closes the stream, so the whole text is on disk before the loader opens the
    // file.
    std::ofstream out(file);
    out << R"({"objects": [{"name": "Timer", "components": [
              {"type": "TextMesh", "text": "--:--"}, {"type": "TimerScript"}]}]})";
  }
  startMission("Lamborghini", 1);  // 155 s
  engine::LoadReport report =
      engine::SceneLoader::loadSceneFile(file, engine::Engine::instance().activeScene());
  // Removed before the assertions, because a failing ASSERT leaves the test at once and would
  // leave the file behind.
  std::filesystem::remove(file);
  EXPECT_EQ(report.errors, 0);
  engine::GameObject* display = engine::GameObject::find("Timer");
  ASSERT_NE(display, nullptr);
  TimerScript* clock = display->getComponent<TimerScript>();
  ASSERT_NE(clock, nullptr);
  engine::Engine::instance().runFrame();
  EXPECT_TRUE(clock->isDownTimer);
  EXPECT_EQ(display->getComponent<engine::TextMesh>()->text(), "02:34");
}

TEST_F(ClockTest, ClockWithoutTextIsLoggedAndKeepsCounting) {
  startMission("Lamborghini", 1);
  engine::LogCapture log;
  TimerScript& clock = engine::GameObject::create("Bare")->addComponent<TimerScript>();
  advanceGameTime(4.5);
  // The missing text is logged once over 4.5 s of frames, not on each one. clockText works without
  // a mesh: 155 - 4.5 = 150.5 s reads 02:30.
  EXPECT_EQ(log.count("has no TextMesh"), 1);
  EXPECT_NEAR(game().session().timerTime, 150.5f, 0.05f);
  EXPECT_EQ(clock.clockText(), "02:30");
}

}  // namespace
}  // namespace velmorine
