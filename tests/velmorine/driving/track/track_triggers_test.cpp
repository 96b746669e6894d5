// Finish lines, security points, water and the pulsing marker, fed trigger entries directly.
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/platform/analytics.hpp"
#include "velmorine/driving/track/finish_position_script.hpp"
#include "velmorine/driving/track/position_animation_script.hpp"
#include "velmorine/driving/track/security_point_script.hpp"
#include "velmorine/driving/track/water_script.hpp"
#include "velmorine/race/race_fixture.hpp"

namespace velmorine {
namespace {

// Tests call onTriggerEnter() directly with a hand-built entry, so no physics step is involved.
// The root and the child get their layers separately, which lets a test show which of the two a
// script looks at.
class TrackTriggersTest : public testing::RaceFixture {
 protected:
  // A car-like pair: a root object and a collider child, each on its own layer.
  engine::TriggerEnter entry(const char* rootLayer, const char* childLayer) {
    engine::GameObject* root = engine::GameObject::create("Car");
    root->setLayer(engine::Layers::index(rootLayer));
    engine::GameObject* child = engine::GameObject::create("Body");
    child->setLayer(engine::Layers::index(childLayer));
    child->transform().setParent(&root->transform());
    return {nullptr, child, root};
  }
  static void frames(int n) { engine::Engine::instance().runFrames(n); }
  int eventsStartingWith(const std::string& prefix) {
    int n = 0;
    // rfind() with position 0 can match only at the very start, so this is a prefix test. Each
    // comparison adds 0 or 1 to the count.
    for (const auto& e : engine::Analytics::captured()) n += e.rfind(prefix, 0) == 0;
    return n;
  }
};

// A point starts with currentLap at -1 and reports while that is behind the number of laps passed,
// so each lap gives it one report. The count of passed points reads 1 again at the end because
// completing the lap restarted it.
TEST_F(TrackTriggersTest, SecurityPointReportsOncePerCountedLapForThePlayerRootOnly) {
  startMission("Saleen", 1);  // lap mode, 2 laps
  auto& a = engine::GameObject::create("A")->addComponent<SecurityPointScript>();
  auto& b = engine::GameObject::create("B")->addComponent<SecurityPointScript>();
  AbstractType& mode = *GameManager::instance().session().gameTypeHandler;

  a.onTriggerEnter(entry("Default", "Player"));  // root not on "Player": nothing
  EXPECT_EQ(a.currentLap, -1);
  EXPECT_EQ(mode.passedSecurityPositionCount, 0);

  const auto car = entry("Player", "Default");
  a.onTriggerEnter(car);
  a.onTriggerEnter(car);  // before the first lap: once only
  EXPECT_EQ(a.currentLap, 0);
  EXPECT_EQ(mode.passedSecurityPositionCount, 1);

  b.onTriggerEnter(car);
  game().enterPositionEvent("finish");
  // Fatal on failure, since the expectations below mean nothing unless the finish has counted a
  // lap.
  ASSERT_EQ(mode.passedLapsCount, 1);
  a.onTriggerEnter(car);
  a.onTriggerEnter(car);
  EXPECT_EQ(a.currentLap, 1);
  EXPECT_EQ(mode.passedSecurityPositionCount, 1);
}

TEST_F(TrackTriggersTest, SkippedSecurityPointCatchesUpOneReportPerPass) {
  startMission("Saleen", 4);  // lap mode, 3 laps
  auto& a = engine::GameObject::create("A")->addComponent<SecurityPointScript>();
  auto& b = engine::GameObject::create("B")->addComponent<SecurityPointScript>();
  auto& skipped = engine::GameObject::create("C")->addComponent<SecurityPointScript>();
  const auto car = entry("Player", "Player");
  // Only a and b are passed here, so `skipped` is still at -1 when both laps have been counted.
  for (int lap = 0; lap < 2; ++lap) {
    a.onTriggerEnter(car);
    b.onTriggerEnter(car);
    game().enterPositionEvent("finish");
  }
  ASSERT_EQ(GameManager::instance().session().gameTypeHandler->passedLapsCount, 2);
  // Three passes can report and the fourth must not, which shows that the point stops once it has
  // caught up.
  for (int pass = 0; pass < 4; ++pass) skipped.onTriggerEnter(car);
  EXPECT_EQ(skipped.currentLap, 2);  // -1 -> 0 -> 1 -> 2, then it waits for the next lap
}

TEST_F(TrackTriggersTest, FinishLineReportsEveryEntryOfThePlayerRoot) {
  startMission("Saleen", 1);
  auto& finish = engine::GameObject::create("Finish")->addComponent<FinishPositionScript>();
  auto& a = engine::GameObject::create("A")->addComponent<SecurityPointScript>();
  auto& b = engine::GameObject::create("B")->addComponent<SecurityPointScript>();
  const auto car = entry("Player", "Player");
  // Both points are passed first, so the lap is ready to be counted. If the robot's entry were let
  // through, the text below would already read 1/2.
  a.onTriggerEnter(car);
  b.onTriggerEnter(car);
  finish.onTriggerEnter(entry("Robots", "Player"));  // a robot's root: ignored
  EXPECT_EQ(game().session().checkPointInfo, "0/2");
  finish.onTriggerEnter(car);
  EXPECT_EQ(game().session().checkPointInfo, "1/2");
}

TEST_F(TrackTriggersTest, WaterEndsTheRaceOnceOneAndAHalfSecondsAfterAnyEntry) {
  startMission("Saleen", 1);
  auto& water = engine::GameObject::create("Water")->addComponent<WaterScript>();
  // This entry at 0 s is due at 1.5 s and the second, at 0.5 s, is due at 2.0 s. The checks fall
  // at 1.4 s, still running, and 1.6 s, finished. A delay restarted by the second entry would fail
  // the latter.
  water.onTriggerEnter(entry("Default", "Default"));  // no layer test
  advanceGameTime(0.5);
  water.onTriggerEnter(entry("Player", "Player"));
  advanceGameTime(0.9);
  EXPECT_FALSE(game().session().isGameFinished);
  advanceGameTime(0.2);
  EXPECT_TRUE(game().session().isGameFinished);
  EXPECT_FALSE(game().session().isWin);
  advanceGameTime(1.0);  // the second entry's call finds the race over
  EXPECT_EQ(eventsStartingWith("level_death_"), 1);
}

TEST_F(TrackTriggersTest, MarkerPulsesBetweenItsStartScaleAndTheTop) {
  engine::GameObject* marker = engine::GameObject::create("Marker");
  marker->transform().setLocalScale({2, 2, 2});
  auto& pulse = marker->addComponent<PositionAnimationScript>();
  pulse.scaleSpeed = 0.25f;
  // The first frame takes startScale from the transform, so the scale has to be set before it. The
  // same frame already enlarges the marker.
  frames(1);
  EXPECT_EQ(pulse.startScale, (engine::Vec3{2, 2, 2}));
  EXPECT_GT(marker->transform().localScale().x, 2.0f);
  float top = 0;
  int framesToTurn = 0;
  // `back` turns true when the marker starts to shrink, so `top` ends as the scale of the turning
  // frame. The limit of 100 frames keeps a marker that never turns from hanging the test.
  while (!pulse.back && framesToTurn < 100) {
    frames(1);
    top = marker->transform().localScale().x;
    ++framesToTurn;
  }
  ASSERT_TRUE(pulse.back);
  EXPECT_NEAR(top, 2.5f, 0.05f);
  for (int i = 0; i < 100 && pulse.back; ++i) frames(1);
  EXPECT_FALSE(pulse.back);
  EXPECT_NEAR(marker->transform().localScale().x, 2.0f, 0.05f);
}

}  // namespace
}  // namespace velmorine
