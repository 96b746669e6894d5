/*
 * Checks delayed calls and coroutines against game time in an engine stepped by hand. Components
 * queue work, the fixture's frames() and runFor() advance the clock, and counters or recorded
 * times show what ran. Frames last 1/47 s, so work falls on the first frame at or after its due
 * time. Pausing time, destroying the owner and deactivating it are each tried as ways to stop the
 * work.
 */
#include "engine/core/game_object.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

class SchedulingTest : public testing_support::EngineTest {};

struct Host : Component {};

TEST_F(SchedulingTest, InvokeOnceRepeatingAndCancel) {
  auto& host = GameObject::create("h")->addComponent<Host>();
  int once = 0, repeating = 0;
  // Due at 23.5 frames, so 23 frames are just too few and the 24th runs it.
  host.invoke([&] { ++once; }, 0.5f);
  InvokeId rep = host.invokeRepeating([&] { ++repeating; }, 0.0f, 0.25f);
  frames(23);  // game time 23/47 = 0.489 s
  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeating, 2);  // at 0 and at 0.25
  frames(25);               // 48/47 = 1.021 s
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeating, 5);  // 0, .25, .5, .75, 1.0
  host.cancelInvoke(rep);
  runFor(1.0f);
  EXPECT_EQ(repeating, 5);
  EXPECT_EQ(once, 1);
}

TEST_F(SchedulingTest, ScheduledCallsStopWithTimeAndWithTheirOwner) {
  GameObject* o = GameObject::create("h");
  auto& host = o->addComponent<Host>();
  int calls = 0;
  // Due at 0.1, 0.2 and 0.3, which gives three calls within 0.35 s of unpaused time.
  host.invokeRepeating([&] { ++calls; }, 0.1f, 0.1f);
  Time::setTimeScale(0);
  frames(100);
  EXPECT_EQ(calls, 0);
  Time::setTimeScale(1);
  runFor(0.35f);
  EXPECT_EQ(calls, 3);
  GameObject::destroy(o);
  runFor(1.0f);
  EXPECT_EQ(calls, 3);
}

struct Sequencer : Component {
  std::vector<float> marks;
  Coroutine run() {
    marks.push_back(Time::time());
    // Shorter than one frame (about 0.021 s), so a single frame is enough to resume.
    co_await waitForSeconds(0.01f);
    marks.push_back(Time::time());
    co_await waitForSeconds(1.0f);
    marks.push_back(Time::time());
  }
};

TEST_F(SchedulingTest, SequencesRunUntilTheirFirstWaitThenInGameTime) {
  auto& s = GameObject::create("s")->addComponent<Sequencer>();
  frames(3);
  s.startCoroutine(s.run());
  ASSERT_EQ(s.marks.size(), 1u);  // synchronous up to the first wait
  float t0 = s.marks[0];
  frames(1);
  ASSERT_EQ(s.marks.size(), 2u);
  Time::setTimeScale(0);
  frames(200);
  EXPECT_EQ(s.marks.size(), 2u);  // frozen time freezes sequences
  Time::setTimeScale(1);
  runFor(1.1f);
  ASSERT_EQ(s.marks.size(), 3u);
  EXPECT_GE(s.marks[2] - s.marks[1], 1.0f);
  EXPECT_LT(s.marks[1] - t0, 0.05f);
}

TEST_F(SchedulingTest, DeactivatingTheObjectStopsItsSequences) {
  GameObject* o = GameObject::create("s");
  auto& s = o->addComponent<Sequencer>();
  s.startCoroutine(s.run());
  // No frame runs between the two switches, yet the sequence stays stopped. Both waits would fit
  // in the 2 s that follow, so a surviving sequence would leave three marks.
  o->setActive(false);
  o->setActive(true);
  runFor(2.0f);
  EXPECT_EQ(s.marks.size(), 1u);
}

}  // namespace
