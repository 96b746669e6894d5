/*
 * Checks how raw contacts, keys and axes become per-frame touches and named controls. Events that
 * arrive between frames are held until Input::beginFrame(), which builds the state that the
 * queries then read. Phases and press counts last for one frame, while held controls persist until
 * released. Input is global, so the fixtures reset it around each test, and the controls fixture
 * also swaps the bindings in and out.
 */
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
  // The movement since the previous frame: (110 - 100, 45 - 50).
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{10, -5}));

  Input::beginFrame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{}));

  Input::contactMove(0, {120, 45});
  // A move and a lift in one frame merge: the touch ends, and its last movement is still reported.
  Input::contactUp(0);
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{10, 0}));

  // An ended touch is shown for one frame and then dropped.
  Input::beginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

// Both events arrive before the first frame. The lift is held back one frame, so code that watches
// for Began can't miss a quick tap.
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
  // The new press must not overwrite the old touch. The ending one keeps its position (0, 0), and
  // the press at (50, 50) begins a frame later.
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
  // Finger 0 is gone, so finger 7 moves to index 0. An index is therefore no lasting identity, but
  // fingerId is.
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).fingerId, 7);
  EXPECT_EQ(Input::touch(5).fingerId, 0);  // out of range: logged, default touch
}

// Adds a fixed set of bindings in which two keys share one control, one key drives two controls,
// and the halves of a stick axis are separate inputs.
class ControlsTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Input::reset() leaves bindings alone, so they are saved here and put back in TearDown.
    saved_ = Input::bindings();
    Input::setBindings({{"Up", "Gas"},
                        {"W", "Gas"},
                        {"C", "Camera"},
                        {"Escape", "Pause"},
                        {"Escape", "Back"},
                        {"Pad:leftx-", "Left"},
                        {"Pad:leftx+", "Right"}});
  }
  void TearDown() override {
    Input::setBindings(saved_);
    InputTest::TearDown();
  }
  std::vector<InputBinding> saved_;
};

TEST_F(ControlsTest, KeysHoldTheirControlsFromTheNextFrame) {
  Input::inputDown("Up");
  EXPECT_FALSE(Input::controlHeld("Gas"));  // takes effect at the next frame
  Input::beginFrame();
  EXPECT_TRUE(Input::controlHeld("Gas"));
  EXPECT_EQ(Input::controlPresses("Gas"), 1);
  EXPECT_FLOAT_EQ(Input::controlValue("Gas"), 1);
  Input::inputDown("Up");  // a key repeat is no new press
  Input::inputDown("W");   // a second key on the same control is
  Input::beginFrame();
  EXPECT_TRUE(Input::controlHeld("Gas"));
  // Counts cover one frame, so this 1 is W's press and not the earlier one from Up.
  EXPECT_EQ(Input::controlPresses("Gas"), 1);
  Input::inputUp("Up");
  Input::beginFrame();
  EXPECT_TRUE(Input::controlHeld("Gas"));  // W still holds it
  Input::inputUp("W");
  Input::beginFrame();
  EXPECT_FALSE(Input::controlHeld("Gas"));
  EXPECT_FLOAT_EQ(Input::controlValue("Gas"), 0);
  // An unknown control reads as zero presses.
  EXPECT_EQ(Input::controlPresses("Unbound"), 0);
}

// Keys read as a held state once a frame lose taps shorter than a frame; edges do not.
TEST_F(ControlsTest, TapsShorterThanAFrameAreEachCounted) {
  // All four taps happen before a frame is built, so a sampled key state would show none of them.
  for (int i = 0; i < 4; ++i) {
    Input::inputDown("C");
    Input::inputUp("C");
  }
  Input::inputDown("Escape");  // one key, two controls
  Input::inputUp("Escape");
  Input::beginFrame();
  EXPECT_EQ(Input::controlPresses("Camera"), 4);
  EXPECT_TRUE(Input::controlHeld("Camera"));  // held for the one frame of the tap
  EXPECT_EQ(Input::controlPresses("Pause"), 1);
  EXPECT_EQ(Input::controlPresses("Back"), 1);
  // Presses are listed in order with repeats, and Escape appears once although it drives two
  // controls.
  EXPECT_EQ(Input::pressedInputs(), (std::vector<std::string>{"C", "C", "C", "C", "Escape"}));
  Input::beginFrame();
  EXPECT_FALSE(Input::controlHeld("Camera"));
  EXPECT_EQ(Input::controlPresses("Camera"), 0);
  EXPECT_TRUE(Input::pressedInputs().empty());
}

// Travel is measured from the 0.2 dead zone to full deflection: 0.6 gives (0.6 - 0.2) / 0.8 = 0.5,
// and 0.27 gives 0.0875. Pressing needs more travel than staying pressed, so a stick resting near
// the threshold doesn't flicker.
TEST_F(ControlsTest, StickHalvesPressPastTheThresholdAndGiveTheirTravel) {
  struct Case {
    float axis;
    bool left, right;
    float value;  // of the held side
  } cases[] = {
      {0.1f, false, false, 0},   // inside the dead zone
      {0.28f, false, false, 0},  // past the dead zone, short of the press
      {0.6f, false, true, 0.5f},
      {0.27f, false, true, 0.0875f},  // held until it falls below the release point
      {0.2f, false, false, 0},
      {-1, true, false, 1},
  };
  // State carries over between cases, so their order matters: 0.27 counts as held only because 0.6
  // came before it, while 0.28 from rest does not.
  for (const Case& c : cases) {
    Input::setAxis("Pad:leftx", c.axis);
    Input::beginFrame();
    EXPECT_EQ(Input::controlHeld("Left"), c.left) << c.axis;
    EXPECT_EQ(Input::controlHeld("Right"), c.right) << c.axis;
    EXPECT_NEAR(Input::controlValue(c.left ? "Left" : "Right"), c.value, 1e-5f) << c.axis;
  }
  // The axis keeps its last value of -1, so Left stays held.
  Input::setAxis("Pad:leftx", std::nanf(""));  // ignored
  Input::beginFrame();
  EXPECT_TRUE(Input::controlHeld("Left"));
  Input::releaseAllInputs();
  Input::beginFrame();
  EXPECT_FALSE(Input::controlHeld("Left"));
}

TEST_F(ControlsTest, ControlsCanBeHeldByNameAndResetsKeepTheBindings) {
  Input::setControlHeld("Gas", true);
  Input::beginFrame();
  EXPECT_TRUE(Input::controlHeld("Gas"));
  EXPECT_EQ(Input::controlPresses("Gas"), 1);
  // The hold persists into this frame, but its press was counted in the one before.
  Input::beginFrame();
  EXPECT_EQ(Input::controlPresses("Gas"), 0);
  EXPECT_EQ(Input::heldControls(), (std::vector<std::string>{"Gas"}));
  Input::reset();
  Input::beginFrame();
  EXPECT_TRUE(Input::heldControls().empty());
  // The seven bindings from SetUp survive the reset, while the held control does not.
  EXPECT_EQ(Input::bindings().size(), 7u);
}

TEST_F(InputTest, TiltIsFedDirectlyAndRejectsNonFiniteValues) {
  EXPECT_FALSE(Input::gyroEnabled());
  Input::setGyroEnabled(true);
  Input::setGyroRoll(-30);
  // NaN is dropped and the earlier -30 stays. No beginFrame() is needed for tilt.
  Input::setGyroRoll(std::nanf(""));
  EXPECT_TRUE(Input::gyroEnabled());
  EXPECT_EQ(Input::gyroRoll(), -30);
}

}  // namespace
}  // namespace engine
