// The driving-input sampler: touches cast through the UI camera onto the control objects.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/resources.hpp"
#include "engine/math/vec.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/render_components.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/driving/drivers/scripted_driver.hpp"
#include "velmorine/driving/drivers/timeline.hpp"
#include "velmorine/driving/driving_fixture.hpp"
#include "velmorine/driving/register_driving.hpp"
#include "velmorine/services/native_controller.hpp"
#include "velmorine/services/popup_presenters.hpp"

namespace velmorine {
namespace {

using Type = GameSettings::controlType;

class InputManagerTest : public testing::DrivingFixture {
 protected:
  void SetUp() override {
    DrivingFixture::SetUp();
    makeUiCamera();
    makeControl("RollLeft", -0.6f, -0.3f);
    makeControl("RollRight", 0.6f, -0.3f);
    makeControl("GasPedal", 0.75f, -0.35f);
    makeControl("ReversePedal", -0.75f, -0.35f);
    makeControl("HandBrake", 0.45f, -0.35f);
    makeControl("ABS", -0.8f, 0.4f);
    makeControl("Pause", 0.8f, 0.4f);
    makeControl("SwitchCamera", 0.6f, 0.4f);
    makeControl("RefreshButton", 0.4f, 0.4f);
    makeControl("ContinueButton", 0, 0.2f);
    makeControl("SteeringWheel", -0.4f, -0.2f, 0.3f);
  }

  // The smoothed steering expected after `n` passes toward `target` with smoothing time `T`.
  static float smoothed(float from, float& rate, float target, float T, int n) {
    // `rate` belongs to the caller and carries the speed from call to call, so one pass followed
    // by 23 more gives the same value as 24 in a row.
    for (int i = 0; i < n; ++i) from = engine::smoothDamp(from, target, rate, T, dt());
    return from;
  }
};

TEST_F(InputManagerTest, LeftRightButtonsSteerWithSlowRiseAndQuickReturn) {
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  hold("RollRight");
  frames(1);
  EXPECT_FLOAT_EQ(sampler.newRoll, 1);
  // Holding RollRight is what sets leftButton, and the target is +1: positive roll steers right.
  EXPECT_TRUE(sampler.leftButton);
  float expected = 0, rate = 0;
  expected = smoothed(expected, rate, 1, 0.57f, 1);
  EXPECT_NEAR(sampler.controls.roll, expected, 1e-5f);
  frames(23);
  expected = smoothed(expected, rate, 1, 0.57f, 23);
  EXPECT_NEAR(sampler.controls.roll, expected, 1e-5f);
  EXPECT_LT(sampler.controls.roll, 0.95f);  // half a second in, still rising

  release("RollRight");
  frames(2);  // the Ended touch still holds the button for its last pass
  EXPECT_FLOAT_EQ(sampler.newRoll, 0);
  frames(10);
  // The rise uses 0.57 s smoothing, which could not fall this far in so few passes, so the return
  // has to run on a shorter time.
  EXPECT_LT(std::fabs(sampler.controls.roll), 0.05f);  // back within about 0.2 s
}

TEST_F(InputManagerTest, BothButtonsSteerLeft) {
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  hold("RollRight");
  hold("RollLeft");
  frames(1);
  EXPECT_TRUE(sampler.leftButton);
  EXPECT_TRUE(sampler.rightButton);
  // Left wins outright; the two buttons don't cancel to 0.
  EXPECT_FLOAT_EQ(sampler.newRoll, -1);
  EXPECT_LT(sampler.controls.roll, 0);
}

TEST_F(InputManagerTest, TiltMapsRollAroundTheHoldingAngle) {
  engine::Input::setGyroEnabled(true);  // a device with a gyroscope
  engine::Input::setGyroRoll(10);       // the way the player holds it at the start
  // The roll of 10 is set before the sampler exists, so that its first pass can take that as the
  // neutral angle.
  InputManager& sampler = makeSampler(Type::Gyro);
  frames(1);
  struct Case {
    float roll, target;
  };
  // Angles are relative to the neutral one, and the sign flips. Up to 25 degrees either way the
  // target is the angle over 75, beyond that over 42, so it jumps at the border: 25 gives -0.333
  // and 26 gives -0.619. The result is clamped to 1 in size: 50 / 42 = 1.19 becomes 1.
  const Case cases[] = {{-30, 30.0f / 42},
                        {-20, 20.0f / 75},
                        {25, -25.0f / 75},
                        {26, -26.0f / 42},
                        {50, -1},
                        {-50, 1},
                        {0, 0}};
  for (const Case& c : cases) {
    engine::Input::setGyroRoll(10 + c.roll);
    frames(1);
    EXPECT_NEAR(sampler.newRoll, c.target, 1e-5f) << c.roll;
  }
  engine::Input::setGyroRoll(10 - 30);
  frames(12);
  EXPECT_NEAR(sampler.controls.roll, 30.0f / 42,
              0.03f);  // 0.1 s smoothing: there in a quarter second

  // Without the gyroscope the target keeps its last value.
  engine::Input::setGyroEnabled(false);
  // Were this still read, 40 degrees would give -40 / 42 = -0.952; the target has to stay at the
  // 0.714 of the last reading.
  engine::Input::setGyroRoll(10 + 40);
  frames(1);
  EXPECT_NEAR(sampler.newRoll, 30.0f / 42, 1e-5f);
}

TEST_F(InputManagerTest, WheelDragSteersLikeARealWheelAndLetsGoOnLift) {
  InputManager& sampler = makeSampler(Type::SWheel);
  frames(1);
  const auto centre = *screenPositionOf("SteeringWheel");
  // Grabs the wheel above its centre, because the half that is held decides which way a sideways
  // drag steers.
  const engine::Vec2 top{centre.x, centre.y + 40};
  engine::Input::contactDown(7, top);
  frames(1);  // began: no drag
  EXPECT_TRUE(sampler.steeringWheelActive);
  EXPECT_FLOAT_EQ(sampler.newRoll, 0);

  engine::Input::contactMove(7, {top.x + 2, top.y});  // rightward across the top: right, fine gain
  frames(1);
  const float afterFine = sampler.controls.roll;
  // Two pixels at the fine gain of 0.055 each give 0.11, starting from a roll of 0.
  EXPECT_NEAR(sampler.newRoll, 0.055f * 2, 1e-5f);

  frames(3);  // resting: the target stays
  EXPECT_NEAR(sampler.newRoll, 0.11f, 1e-5f);
  EXPECT_GT(sampler.controls.roll, afterFine);

  // The x is where the last move left the finger, centre.x + 2, so crossing to the lower half adds
  // no steering of its own before the leftward drag is tested.
  const engine::Vec2 bottom{centre.x + 2, centre.y - 40};
  engine::Input::contactMove(7, bottom);  // dragging down only: no horizontal movement
  frames(1);
  engine::Input::contactMove(7, {bottom.x - 4, bottom.y});  // leftward across the bottom: right
  frames(1);
  const float base = sampler.controls.roll;  // the target restarts from the smoothed value
  EXPECT_GT(sampler.newRoll, base);

  engine::Input::contactUp(7);
  frames(2);  // the Ended pass still touches the wheel, so the next pass keeps the target
  EXPECT_NE(sampler.newRoll, 0);
  frames(1);
  EXPECT_FLOAT_EQ(sampler.newRoll, 0);
}

TEST_F(InputManagerTest, WheelGainTurnsCoarseBeyondAFifthOfTheLock) {
  InputManager& sampler = makeSampler(Type::SWheel);
  frames(1);
  const auto centre = *screenPositionOf("SteeringWheel");
  engine::Vec2 p{centre.x, centre.y + 40};
  engine::Input::contactDown(7, p);
  frames(1);
  // Drags 3 pixels a frame until the smoothed roll, not just its target, is past 0.22, a little
  // over the fifth where the gain changes. The limit of 200 steps keeps a wheel that never gets
  // there from hanging the test, and the assertion after the loop catches that case.
  for (int i = 0; i < 200 && sampler.controls.roll <= 0.22f; ++i) {
    p.x += 3;
    engine::Input::contactMove(7, p);
    frames(1);
  }
  ASSERT_GT(sampler.controls.roll, 0.22f);
  const float before = sampler.controls.roll;
  p.x += 1;
  engine::Input::contactMove(7, p);
  frames(1);
  // One pixel now adds 0.25 to the smoothed roll rather than 0.055, capped at full lock: from 0.3
  // the target would be 0.55, and from 0.8 it would be 1.
  EXPECT_NEAR(sampler.newRoll, std::fmin(before + 0.25f, 1.0f), 1e-5f);
}

TEST_F(InputManagerTest, TogglesActOncePerTouchAndPulsesLastOnePass) {
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  // ABS starts on, so the first touch switches it off. Neither holding it for five frames nor
  // lifting the finger switches it back; that takes a second touch.
  hold("ABS");
  frames(5);
  EXPECT_FALSE(sampler.controls.abs);
  release("ABS");
  frames(2);
  EXPECT_FALSE(sampler.controls.abs);
  hold("ABS");
  frames(1);
  EXPECT_TRUE(sampler.controls.abs);
  release("ABS");

  hold("SwitchCamera");
  hold("RefreshButton");
  frames(1);
  EXPECT_TRUE(sampler.controls.switchCamera);
  EXPECT_TRUE(sampler.controls.refresh);
  // Both fingers are still down here, so the pulses end by themselves and not because of a lift.
  frames(1);
  EXPECT_FALSE(sampler.controls.switchCamera);
  EXPECT_FALSE(sampler.controls.refresh);
}

TEST_F(InputManagerTest, OtherButtonsArePublishedForExactlyOnePass) {
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  hold("ContinueButton");
  frames(1);
  EXPECT_EQ(sampler.clickedButton, "ContinueButton");
  frames(1);
  EXPECT_EQ(sampler.clickedButton, "");
  release("ContinueButton");

  // A pedal is published as a clicked button too. One pass later the name is gone while the pedal
  // still drives, so the click and the held state are separate results of the same touch.
  hold("GasPedal");
  frames(1);
  EXPECT_EQ(sampler.clickedButton, "GasPedal");
  EXPECT_TRUE(sampler.gasPedal);
  EXPECT_FLOAT_EQ(sampler.controls.forward, 1);
  frames(1);
  EXPECT_EQ(sampler.clickedButton, "");
  EXPECT_FLOAT_EQ(sampler.controls.forward, 1);
}

TEST_F(InputManagerTest, HeldControlsActWhileTheRayStillHitsThem) {
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  const auto gas = *screenPositionOf("GasPedal");
  // Each finger needs its own contact id, so that one can be moved later while the others stay
  // down.
  engine::Input::contactDown(9, gas);
  engine::Input::contactDown(10, *screenPositionOf("HandBrake"));
  engine::Input::contactDown(11, *screenPositionOf("ReversePedal"));
  frames(2);
  EXPECT_FLOAT_EQ(sampler.controls.forward, 1);
  // Gas and reverse are reported side by side; pressing both does not make either 0.
  EXPECT_FLOAT_EQ(sampler.controls.reverse, 1);
  EXPECT_FLOAT_EQ(sampler.controls.handBrake, 1);
  engine::Input::contactMove(9, {gas.x, gas.y + 200});  // slid off the pedal onto nothing
  frames(1);
  // Contact 9 is still down. Gas stops because its ray no longer meets the pedal, while the hand
  // brake under contact 10 is unaffected.
  EXPECT_FLOAT_EQ(sampler.controls.forward, 0);
  EXPECT_FLOAT_EQ(sampler.controls.handBrake, 1);
  engine::Input::contactDown(12, {5, 5});  // a touch on nothing changes nothing
  frames(1);
  EXPECT_EQ(sampler.clickedButton, "");
}

TEST_F(InputManagerTest, AssistsCarryIntoTheNextRaceAndPauseDoesNot) {
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  hold("Pause");
  hold("ABS");
  frames(1);
  EXPECT_TRUE(sampler.pause);
  EXPECT_FALSE(sampler.controls.abs);
  // The fingers are lifted and given two frames to end, so that no touch from this race is left to
  // act on the next sampler.
  fingers_.releaseAll();
  frames(2);

  // The next race scene brings a new sampler.
  {
    engine::LogCapture quiet;  // an empty scene, built below
    // Loading replaces the scene's objects, so the camera and the sampler are made anew and
    // `sampler` must not be used after this.
    engine::Engine::instance().loadSceneNow("next");
  }
  makeUiCamera();
  InputManager& next = makeSampler(Type::LRButtons);
  frames(1);
  EXPECT_FALSE(next.pause);
  // ABS was switched off in the first race and comes back off, while ESP, which was never touched,
  // is still on. Pause starts off although the last race ended paused.
  EXPECT_FALSE(next.controls.abs);
  EXPECT_TRUE(next.controls.esp);
}

// A full-screen ad holds game time in whatever scene it covers (a race that starts under it waits
// for it), and the tap that closes it presses nothing under it, however long the finger stays.
TEST_F(InputManagerTest, AnAdHoldsGameTimeAndTheTapThatClosesItPressesNothing) {
  engine::Engine::instance().setHeadless(false);  // ads are drawn in a window run only
  // The waits here are counted in frames, so the clock has to be the virtual one although the run
  // is no longer headless.
  engine::Engine::instance().setClock(engine::Engine::Clock::Virtual);
  engine::GameObject* services = engine::GameObject::create("Services");
  services->addComponent<NativeController>();
  services->addComponent<InterstitialPresenter>();
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(static_cast<int>(AdService::kLoadSeconds * 47) * 2);  // an ad has loaded
  NativeController::adsUtil()->showInterstitial();
  ASSERT_TRUE(InterstitialPresenter::isShowing());
  // The ad must win over a scene that sets the scale while it is covered: after the frames below
  // the scale reads 0 again and game time has not moved.
  engine::Time::setTimeScale(1);  // what a race sets as it starts
  const float before = engine::Time::time();
  frames(20);
  EXPECT_EQ(engine::Time::time(), before);
  EXPECT_EQ(engine::Time::timeScale(), 0);

  hold("Pause");  // the tap on the ad lands where the pause button is
  hold("GasPedal");
  // The fingers stay down past the closing of the ad. Time runs again, yet the same touches must
  // not turn into a press of the controls under them.
  frames(5);
  EXPECT_FALSE(InterstitialPresenter::isShowing());
  EXPECT_FALSE(sampler.pause);
  EXPECT_FLOAT_EQ(sampler.controls.forward, 0);
  EXPECT_GT(engine::Time::time(), before);
  fingers_.releaseAll();
  frames(2);
  hold("Pause");  // a new tap is the player's again
  frames(1);
  EXPECT_TRUE(sampler.pause);
  // The engine is a shared instance, so headless mode is put back for the tests that follow.
  engine::Engine::instance().setHeadless(true);
}

// Keys feed the driving input directly, in every control type, with the buttons' shaping: the
// on-screen controls of the chosen type play no part.
TEST_F(InputManagerTest, KeysSteerAndDriveInEveryControlType) {
  KeyBindings::apply();
  struct Case {
    Type type;
    bool gyroscope;
  } cases[] = {
      {Type::LRButtons, false}, {Type::SWheel, false}, {Type::Gyro, false}, {Type::Gyro, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(GameSettings::name(c.type) + std::string(c.gyroscope ? " with a gyroscope" : ""));
    // Each case starts from a reset engine with just a camera and a sampler. The control objects
    // are not made again, so whatever moves the car here comes from the keys.
    engine::Engine::instance().reset();
    engine::Input::setGyroEnabled(c.gyroscope);
    engine::Input::setGyroRoll(0);
    makeUiCamera();
    InputManager& sampler = makeSampler(c.type);
    frames(1);
    engine::Input::inputDown("Left");
    engine::Input::inputDown("W");
    frames(1);
    EXPECT_FLOAT_EQ(sampler.newRoll, -1);
    EXPECT_FLOAT_EQ(sampler.controls.forward, 1);
    float expected = 0, rate = 0;
    // The same 0.57 s rise as the on-screen buttons, also for the wheel and tilt types.
    expected = smoothed(expected, rate, -1, 0.57f, 1);
    EXPECT_NEAR(sampler.controls.roll, expected, 1e-5f);
    frames(40);
    EXPECT_LT(sampler.controls.roll, -0.6f);

    // Left goes up and Right goes down within one frame, so the target must swing from -1 to 1
    // without a pass at 0 between them.
    engine::Input::inputUp("Left");
    engine::Input::inputUp("W");
    engine::Input::inputDown("Right");
    engine::Input::inputDown("Space");
    frames(1);
    EXPECT_FLOAT_EQ(sampler.newRoll, 1);
    EXPECT_FLOAT_EQ(sampler.controls.forward, 0);
    EXPECT_FLOAT_EQ(sampler.controls.handBrake, 1);
    engine::Input::inputUp("Right");
    engine::Input::inputUp("Space");
    frames(1);
    EXPECT_FLOAT_EQ(sampler.newRoll, 0);  // let go: back to the centre, also with tilt
    frames(15);
    EXPECT_LT(std::fabs(sampler.controls.roll), 0.05f);
  }
}

TEST_F(InputManagerTest, AStickSteersPartWayAndBothKeysSteerLeft) {
  KeyBindings::apply();
  InputManager& sampler = makeSampler(Type::SWheel);
  frames(1);
  engine::Input::setAxis("Pad:leftx", 0.6f);
  frames(1);
  // A part-way stick gives a part-way target, and not the raw axis value: 0.6 comes out as 0.5.
  EXPECT_NEAR(sampler.newRoll, 0.5f, 1e-5f);
  // The stick is centred first, so that the keys alone decide the next target.
  engine::Input::setAxis("Pad:leftx", 0);
  engine::Input::inputDown("Left");
  engine::Input::inputDown("Right");
  frames(1);
  EXPECT_FLOAT_EQ(sampler.newRoll, -1);
  // Both keys are still down, and input state is shared by the tests.
  engine::Input::releaseAllInputs();
}

// A tap shorter than a frame acts, and each tap of a frame acts once.
TEST_F(InputManagerTest, KeyTapsShorterThanAFrameActOncePerTap) {
  KeyBindings::apply();
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  // Presses and releases with no frame between, so the sampler never sees the key down at the
  // start of a pass and has to count the presses.
  auto tap = [](const char* key, int times) {
    for (int i = 0; i < times; ++i) {
      engine::Input::inputDown(key);
      engine::Input::inputUp(key);
    }
  };
  tap("C", 1);
  tap("R", 2);
  tap("P", 1);
  frames(1);
  EXPECT_EQ(sampler.controls.switchCamera, 1);
  // The pulses are counts, not flags: two taps in one frame are two refreshes. The next pass sets
  // them back to 0, whereas pause is a state and stays.
  EXPECT_EQ(sampler.controls.refresh, 2);
  EXPECT_TRUE(sampler.pause);
  frames(1);
  EXPECT_EQ(sampler.controls.switchCamera, 0);
  EXPECT_EQ(sampler.controls.refresh, 0);
  EXPECT_TRUE(sampler.pause);
  tap("Escape", 2);  // two taps in one frame: paused, then not
  frames(1);
  // Pause was already on from the P key, so two flips bring it back: on, off, on. The single tap
  // after that leaves it off, which also shows that P and Escape switch the same state.
  EXPECT_TRUE(sampler.pause);
  tap("Escape", 1);
  frames(1);
  EXPECT_FALSE(sampler.pause);
}

TEST_F(InputManagerTest, PlayerKeysReplaceTheDefaultOnes) {
  // Setting a key replaces the default: C must do nothing afterwards.
  KeyBindings::setKey("SwitchCamera", "V");
  InputManager& sampler = makeSampler(Type::LRButtons);
  frames(1);
  engine::Input::inputDown("C");
  engine::Input::inputUp("C");
  frames(1);
  EXPECT_EQ(sampler.controls.switchCamera, 0);
  engine::Input::inputDown("V");
  engine::Input::inputUp("V");
  frames(1);
  EXPECT_EQ(sampler.controls.switchCamera, 1);
  // Bindings are shared by the tests, so the defaults have to come back.
  KeyBindings::resetToDefaults();
}

}  // namespace
}  // namespace velmorine

namespace velmorine {
namespace {

using ScriptedDriverTest = InputManagerTest;

TEST_F(ScriptedDriverTest, TimelinePlaysThroughTheControlObjects) {
  // One JSON object per line, with times in seconds. Tilt is the raw gyroscope roll, and quit is
  // what makes the driver finish.
  auto parse = parseTimeline(
      "{\"t\":0.1,\"press\":\"GasPedal\"}\n"
      "{\"t\":0.3,\"tap\":\"Pause\"}\n"
      "{\"t\":0.4,\"tilt\":-30}\n"
      "{\"t\":0.5,\"release\":\"GasPedal\"}\n"
      "{\"t\":0.7,\"quit\":true}\n",
      "test");
  ASSERT_TRUE(parse.ok()) << parse.error;
  ScriptedDriver driver(parse.events);
  engine::Engine::instance().addModule(&driver);
  InputManager& sampler = makeSampler(Type::Gyro);
  driver.begin();
  int pauseChanges = 0;
  bool lastPause = false, sawGas = false, gasAfterRelease = false;
  // Ends at the quit event, at about 0.7 s; the limit of 2 s stops a timeline that never finishes.
  while (!driver.finished() && driver.elapsed() < 2) {
    frames(1);
    const double t = driver.elapsed();
    if (sampler.pause != lastPause) ++pauseChanges;
    lastPause = sampler.pause;
    // The windows keep clear of the press at 0.1 and the release at 0.5, because an event takes
    // effect on a frame near its time and not exactly at it. Both flags latch: gas must show at
    // least once in the first window and not at all after 0.55.
    if (t > 0.12 && t < 0.48) sawGas = sawGas || sampler.controls.forward == 1;
    if (t > 0.55) gasAfterRelease = gasAfterRelease || sampler.controls.forward == 1;
  }
  EXPECT_TRUE(driver.finished());
  EXPECT_NEAR(driver.elapsed(), 0.7, 0.03);
  EXPECT_TRUE(sawGas);
  EXPECT_FALSE(gasAfterRelease);
  EXPECT_EQ(pauseChanges, 1);  // a tap is one touch
  EXPECT_TRUE(sampler.pause);
  EXPECT_FLOAT_EQ(engine::Input::gyroRoll(), -30);
  // The tilt of -30 asks for 30 / 42 = 0.714, and the 0.3 s from 0.4 to the end are enough to get
  // past 0.5.
  EXPECT_GT(sampler.controls.roll, 0.5f);
  driver.end();
  EXPECT_EQ(engine::Input::touchCount(), 0);
  // The driver is a local object, so the engine has to let go of it before it goes out of scope.
  engine::Engine::instance().removeModule(&driver);
}

// A driver is chosen as a name with an optional argument after a colon. A bad choice gives null
// and puts the reason into `error`: an argument that idle does not take, a script with no file, a
// file that can't be read, or an unknown name.
TEST_F(ScriptedDriverTest, DriverChoicesByName) {
  std::string error;
  EXPECT_NE(makeDriver("idle", error), nullptr);
  EXPECT_EQ(makeDriver("idle:x", error), nullptr);
  EXPECT_EQ(makeDriver("script", error), nullptr);
  EXPECT_NE(error.find("script:FILE"), std::string::npos);
  EXPECT_EQ(makeDriver("script:/nonexistent.ndjson", error), nullptr);
  EXPECT_NE(error.find("/nonexistent.ndjson"), std::string::npos);
  EXPECT_EQ(makeDriver("robot", error), nullptr);
  EXPECT_NE(error.find("unknown driver \"robot\""), std::string::npos);
  // Must come after the check above, since from here on the name is known.
  registerDriver("robot",
                 [](std::string_view, std::string&) { return std::make_unique<Driver>(); });
  EXPECT_NE(makeDriver("robot", error), nullptr);
}

}  // namespace
}  // namespace velmorine

namespace velmorine {
namespace {

using ScriptedDriverScenesTest = testing::DrivingFixture;

// The timeline goes on across a scene load: a tap after the load lands on the new scene's button,
// seen through that scene's own camera.
TEST_F(ScriptedDriverScenesTest, TimelineGoesOnAcrossSceneLoads) {
  const auto dir = std::filesystem::temp_directory_path() / "velmorine-driver-scenes";
  std::filesystem::create_directories(dir / "scenes");
  // The assets directory is a global setting; it is kept here so that it can be put back at the
  // end.
  const auto previous = engine::DataPaths::assetsDir();
  engine::DataPaths::setAssetsDir(dir);
  // The scene files name their components by type, so Camera, BoxCollider and InputManager have to
  // be registered before a scene is loaded.
  engine::registerPhysicsComponents();
  engine::registerRenderComponents();
  registerDrivingComponents();
  // A fragment of two objects without the surrounding brackets, so that each scene can add its own
  // button after it. Both scenes get a camera and a sampler of their own.
  const std::string camera =
      R"({"name":"UICamera","layer":"UI","position":[0,0,-10],"components":[{"type":"Camera",
          "orthographic":true,"orthographicSize":0.5,"depth":1,"cullingMask":["UI"]}]},
         {"name":"InputManager","components":[{"type":"InputManager"}]})";
  auto button = [](const char* name, float x) {
    return std::string(R"({"name":")") + name + R"(","layer":"UI","position":[)" +
           std::to_string(x) +
           R"(,0,0],"components":[{"type":"BoxCollider","size":[0.1,0.1,0.1]}]})";
  };
  std::ofstream(dir / "scenes/first.json")
      << "{\"objects\":[" << camera << "," << button("Play", 0.3f) << "]}";
  std::ofstream(dir / "scenes/second.json")
      << "{\"objects\":[" << camera << "," << button("Continue", -0.3f) << "]}";

  auto parse =
      parseTimeline("{\"t\":0.2,\"tap\":\"Play\"}\n{\"t\":1,\"tap\":\"Continue\"}\n", "test");
  ASSERT_TRUE(parse.ok());
  ScriptedDriver driver(parse.events);
  engine::Engine::instance().addModule(&driver);
  frames(1);  // the fixture's objects start before the first scene replaces them
  engine::SceneManager::loadScene("first");
  driver.begin();
  std::vector<std::string> clicks;
  bool loaded = false;
  // Runs past the last tap at 1 s, leaving half a second for it to arrive.
  while (driver.elapsed() < 1.5) {
    frames(1);
    // Looked up anew each frame, because a load replaces the sampler and there may be none for a
    // while.
    const InputManager* sampler = InputManager::inScene();
    const std::string clicked = sampler ? sampler->clickedButton : "";
    // A click is published for one pass, so each tap is recorded once, and a second entry would
    // mean it acted twice.
    if (!clicked.empty()) clicks.push_back(clicked);
    if (!loaded && clicked == "Play") {
      engine::SceneManager::loadSceneAsync("second");
      loaded = true;
    }
  }
  EXPECT_EQ(engine::SceneManager::activeSceneName(), "second");
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Continue"}));
  engine::Engine::instance().removeModule(&driver);
  // The setting goes back before the directory it pointed to is deleted.
  engine::DataPaths::setAssetsDir(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmorine
