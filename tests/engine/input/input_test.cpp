#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include "engine/input/window_input.hpp"

namespace engine {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::reset(); }
  void TearDown() override { Input::reset(); }
};

TEST_F(InputTest, ATouchGoesThroughBeganMovedStationaryEnded) {
  Input::contactDown(0, {100, 50});
  EXPECT_EQ(Input::touchCount(), 0);  // nothing until the frame is built
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::touch(0).position, (Vec2{100, 50}));
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{}));

  Input::contactMove(0, {110, 45});
  Input::beginFrame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{10, -5}));

  Input::beginFrame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{}));

  Input::contactMove(0, {120, 45});
  Input::contactUp(0);
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{10, 0}));

  Input::beginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, ATapBetweenTwoFramesStillBeginsThenEnds) {
  Input::contactDown(3, {5, 5});
  Input::contactUp(3);
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  Input::beginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, ARepressOfTheSameFingerWaitsForItsEndedFrame) {
  Input::contactDown(1, {0, 0});
  Input::beginFrame();
  Input::contactUp(1);
  Input::contactDown(1, {50, 50});
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(0).position, (Vec2{0, 0}));
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::touch(0).position, (Vec2{50, 50}));
}

TEST_F(InputTest, SeveralFingersKeepTheirOrderAndIds) {
  Input::contactDown(0, {1, 1});
  Input::contactDown(7, {2, 2});
  Input::beginFrame();
  Input::contactUp(0);
  Input::contactUp(42);  // unknown: ignored
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::touch(0).fingerId, 0);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(1).fingerId, 7);
  EXPECT_EQ(Input::touch(1).phase, TouchPhase::Stationary);
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).fingerId, 7);
  EXPECT_EQ(Input::touch(5).fingerId, 0);  // out of range: logged, default touch
}

TEST_F(InputTest, ControlsAreHeldAndPressedPerFrame) {
  Input::setControlHeld("GasPedal", true);
  EXPECT_FALSE(Input::controlHeld("GasPedal"));  // takes effect at the next frame
  Input::beginFrame();
  EXPECT_TRUE(Input::controlHeld("GasPedal"));
  EXPECT_TRUE(Input::controlPressed("GasPedal"));
  Input::beginFrame();
  EXPECT_TRUE(Input::controlHeld("GasPedal"));
  EXPECT_FALSE(Input::controlPressed("GasPedal"));
  Input::setControlHeld("GasPedal", false);
  Input::setControlHeld("Pause", true);
  Input::beginFrame();
  EXPECT_EQ(Input::heldControls(), (std::vector<std::string>{"Pause"}));
  EXPECT_EQ(Input::pressedControls(), (std::vector<std::string>{"Pause"}));
}

TEST_F(InputTest, TiltIsFedDirectlyAndRejectsNonFiniteValues) {
  EXPECT_FALSE(Input::gyroEnabled());
  Input::setGyroEnabled(true);
  Input::setGyroRoll(-30);
  Input::setGyroRoll(std::nanf(""));
  EXPECT_TRUE(Input::gyroEnabled());
  EXPECT_EQ(Input::gyroRoll(), -30);
}

TEST(WindowInput, KeysMapOntoTheRaceControls) {
  struct Case {
    const char* key;
    const char* control;
  } cases[] = {{"Up", "GasPedal"},       {"W", "GasPedal"},
               {"Down", "ReversePedal"}, {"S", "ReversePedal"},
               {"Left", "RollLeft"},     {"A", "RollLeft"},
               {"Right", "RollRight"},   {"D", "RollRight"},
               {"Space", "HandBrake"},   {"C", "SwitchCamera"},
               {"R", "RefreshButton"},   {"Escape", "Pause"},
               {"P", "Pause"},           {"Q", ""}};
  for (const auto& c : cases) EXPECT_EQ(WindowInput::controlForKey(c.key), c.control) << c.key;
}

}  // namespace
}  // namespace engine
