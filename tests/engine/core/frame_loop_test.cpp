/*
 * Drives the engine with frames(n), each frame lasting 1/47 s of virtual time, and checks how many
 * physics steps, updates and GUI passes come out. Components count their calls or note the delta
 * time they see, and a module writes its hooks to a log to show their order. Physics runs in steps
 * of 0.02 s of scaled time, so its count differs from the frame count.
 */
#include "engine/core/game_object.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

struct Counter : Component {
  int fixed = 0, updates = 0, guis = 0;
  void fixedUpdate() override { ++fixed; }
  void update() override { ++updates; }
  void onGui() override { ++guis; }
};

class FrameLoopTest : public testing_support::EngineTest {};

TEST_F(FrameLoopTest, PhysicsStepsFollowScaledTime) {
  auto& c = GameObject::create("c")->addComponent<Counter>();
  frames(47);  // one second of virtual time
  EXPECT_EQ(c.updates, 47);
  // There are more steps than frames, so some frame must run two.
  EXPECT_EQ(c.fixed, 50);  // 1 s / 0.02 s
  EXPECT_NEAR(Time::time(), 1.0f, 1e-4f);
}

TEST_F(FrameLoopTest, TimeScaleZeroStopsPhysicsButNotFrames) {
  auto& c = GameObject::create("c")->addComponent<Counter>();
  frames(5);
  int fixedBefore = c.fixed;
  float timeBefore = Time::time();
  Time::setTimeScale(0);
  frames(20);
  EXPECT_EQ(c.fixed, fixedBefore);
  EXPECT_EQ(Time::time(), timeBefore);
  EXPECT_EQ(c.updates, 25);
  EXPECT_EQ(c.guis, 25);
  // The 20 paused frames still add to unscaled time.
  EXPECT_GT(Time::unscaledTime(), 20.0f / 47.0f);
  Time::setTimeScale(1);
  frames(47);
  // The first five frames last about 0.106 s: five steps and 0.006 s over. Where a second begins
  // within a step can shift its count by one.
  EXPECT_NEAR(c.fixed - fixedBefore, 50, 1);
}

TEST_F(FrameLoopTest, DeltaTimeIsTheFixedStepInsidePhysicsWork) {
  struct Reader : Component {
    float inFixed = -1, inUpdate = -1;
    void fixedUpdate() override { inFixed = Time::deltaTime(); }
    void update() override { inUpdate = Time::deltaTime(); }
  };
  auto& r = GameObject::create("r")->addComponent<Reader>();
  frames(2);
  // The same call gives the step length in fixedUpdate and the frame length in update. The -1
  // defaults would show a moment that never ran.
  EXPECT_FLOAT_EQ(r.inFixed, 0.02f);
  EXPECT_NEAR(r.inUpdate, 1.0f / 47.0f, 1e-6f);
}

TEST_F(FrameLoopTest, ModulesRunInFrameOrder) {
  struct Order : EngineModule {
    std::vector<std::string>* log;
    void onEvents() override { log->push_back("events"); }
    void onInput() override { log->push_back("input"); }
    void onPhysicsStep(float) override { log->push_back("physics"); }
    void onRender() override { log->push_back("render"); }
    void onGuiBegin() override { log->push_back("guiBegin"); }
    void onGui() override { log->push_back("gui"); }
    void onPresent() override { log->push_back("present"); }
  };
  std::vector<std::string> log;
  Order module;
  module.log = &log;
  Engine::instance().addModule(&module);
  frames(1);
  // The engine was given the address of a local, so the module must be taken out before the test
  // returns.
  Engine::instance().removeModule(&module);
  EXPECT_EQ(log, (std::vector<std::string>{"events", "input", "physics", "render", "guiBegin",
                                           "gui", "present"}));
}

}  // namespace
