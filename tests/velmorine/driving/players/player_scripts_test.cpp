// The player scripts on real cars: tuning, the pedal rule on the car's speed, buttons and assists,
// gauge values, the damage death and the online and robot kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/driving_fixture.hpp"
#include "velmorine/driving/input/controls_relay.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/players/online_player_script.hpp"
#include "velmorine/driving/players/robot_player_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {
namespace {

// Puts player scripts on real cars, steps simulated frames and checks what the scripts leave in
// the vehicle controller, the race session and the GameManager session. A test starts a mission
// first, since the selected car and the level decide the tuning, then builds its cars on the
// ground made in SetUp, then runs frames. Controls reach the car in one of two ways: written
// straight into the script in scenes without a sampler, or read by a sampler from held buttons and
// keys. Effects are checked only after a frame has passed, because the scripts do their pedal,
// camera and damage work per frame.
class PlayerScriptsTest : public testing::DrivingFixture {
 protected:
  void SetUp() override {
    DrivingFixture::SetUp();
    makeGround();
  }
  HumanPlayerScript& humanCar(engine::Vec3 at = {0, 0.2f, 0}) {
    return makeCar("Player car", at)->addComponent<HumanPlayerScript>();
  }
  // Counts over everything captured so far, so a test that wants only its own events clears the
  // list first.
  static int eventCount(const std::string& name) {
    int n = 0;
    for (const auto& e : engine::Analytics::captured()) n += e == name;
    return n;
  }
  // Runs frames until the car's forward speed passes `speed` (in the direction of its sign).
  static bool runUntilSpeed(engine::VehicleController& car, float speed, int maxFrames = 2000) {
    // A frame runs before each check, so a car already past the target still moves on by one. The
    // cap turns a car that never gets there into a false result instead of an endless loop. A
    // target of 0 takes the backward branch.
    for (int i = 0; i < maxFrames; ++i) {
      frames(1);
      if (speed > 0 ? car.forwardSpeed() >= speed : car.forwardSpeed() <= speed) return true;
    }
    return false;
  }
};

TEST_F(PlayerScriptsTest, EveryKindGetsTheSelectedCarsTuning) {
  startMission("Lamborghini", 1);
  const Vehicle& selected = *Vehicles::instance().getByName("Lamborghini");
  auto& human = humanCar();
  auto& robot = makeCar("Robot", {10, 0.2f, 0}, "Robots")->addComponent<RobotPlayerScript>();
  // The casts give both pointers one common type, without which the braced list could not be
  // deduced.
  for (AbstractPlayerScript* script :
       {static_cast<AbstractPlayerScript*>(&human), static_cast<AbstractPlayerScript*>(&robot)}) {
    const engine::VehicleTuning& t = script->currentVehicleController()->tuning();
    // A brakes rating of 0.6, for example, gives 3000 * 0.6 + 2500 = 4300.
    EXPECT_FLOAT_EQ(t.maxBrakeForce, 3000 * selected.brakes + 2500);
    EXPECT_FLOAT_EQ(t.slipBrakeForce, 1000 * selected.brakes + 1000);
    // The bonus belongs to a rating of exactly 1: 3300 + 4500 + 800 = 8600, while 0.9 gives 2970 +
    // 4500 = 7470.
    EXPECT_FLOAT_EQ(t.maxDriveForce,
                    3300 * selected.engine + 4500 + (selected.engine == 1 ? 800 : 0));
    EXPECT_FLOAT_EQ(t.maxForwardSpeed, 65 * selected.speed + 5);
    EXPECT_FLOAT_EQ(t.maxReverseSpeed, 20 * selected.speed + 5);
    EXPECT_NEAR(t.centerOfMassHeightOffset, 0.184f - 0.1f * selected.controls, 1e-6f);
    // Off jump levels the tuning sets no centre of mass position, so the default has to survive.
    EXPECT_FLOAT_EQ(t.centerOfMassPosition, engine::VehicleTuning{}.centerOfMassPosition);
    EXPECT_EQ(script->currentVehicleController()->wheelUpdateMode(), engine::WheelUpdateMode::Fast);
  }
  EXPECT_EQ(game().session().humanPlayerScript.get(), &human);
  ASSERT_EQ(game().session().robotPayerScripts.size(), 1u);
  EXPECT_EQ(game().session().robotPayerScripts[0].get(), &robot);
  ASSERT_TRUE(human.vehicleModel.has_value());
  EXPECT_EQ(human.vehicleModel->name, "Lamborghini");
}

TEST_F(PlayerScriptsTest, JumpLevelsMoveTheCentreOfMassOfEveryCar) {
  startMission("Lamborghini", 3);  // "4 - Jump"
  // Levels count from 0, so index 3 is the fourth one. Without a jump level here the checks below
  // would test nothing.
  ASSERT_EQ(game().getCurrentLevel().gameType, "jump");
  auto& human = humanCar();
  auto& robot = makeCar("Robot", {10, 0.2f, 0}, "Robots")->addComponent<RobotPlayerScript>();
  EXPECT_FLOAT_EQ(human.currentVehicleController()->tuning().centerOfMassPosition, 0.5f);
  EXPECT_FLOAT_EQ(robot.currentVehicleController()->tuning().centerOfMassPosition, 0.5f);
}

// Takes one car through the rule in order, as each phase needs the speed the last one built up:
// reverse from standing, gas while rolling back, gas near standstill, then both pedals while
// rolling forward.
TEST_F(PlayerScriptsTest, PedalRuleOnTheCarsOwnSpeed) {
  startMission("Saleen", 1);
  auto& human = humanCar();
  engine::VehicleController& car = *human.currentVehicleController();
  frames(10);  // settle on the wheels

  human.controls().reverse = 1;  // no sampler in this scene: the controls stay as set
  frames(1);
  EXPECT_FLOAT_EQ(car.input().throttle, -1);
  EXPECT_FLOAT_EQ(car.input().brake, 0);
  // Well past the 0.1 limit below which the gas pedal would drive at once instead of braking.
  ASSERT_TRUE(runUntilSpeed(car, -3));

  human.controls().reverse = 0;
  human.controls().forward = 1;
  frames(1);
  EXPECT_FLOAT_EQ(car.input().throttle, 0);  // rolling backwards: the gas pedal brakes first
  EXPECT_FLOAT_EQ(car.input().brake, 1);
  for (int i = 0; i < 1000 && car.forwardSpeed() < -0.1f; ++i) {
    frames(1);
    // Asked again after the frame, because that frame may have brought the car to the limit, and
    // then the throttle is no longer required to be 0.
    if (car.forwardSpeed() < -0.1f) {
      ASSERT_FLOAT_EQ(car.input().throttle, 0);
    }
  }
  // Tells a car that slowed down from a loop that merely ran out of its 1000 frames.
  ASSERT_GE(car.forwardSpeed(), -0.1f);
  // One more frame, so that the rule works from the new speed.
  frames(1);
  EXPECT_FLOAT_EQ(car.input().throttle, 1);
  EXPECT_FLOAT_EQ(car.input().brake, 0);
  ASSERT_TRUE(runUntilSpeed(car, 5));

  // The forward pedal is still at 1 from the phase before. When rolling forward each pedal keeps
  // its own job, so throttle and brake are both 1.
  human.controls().reverse = 1;  // rolling forward with both pedals
  frames(1);
  EXPECT_FLOAT_EQ(car.input().throttle, 1);
  EXPECT_FLOAT_EQ(car.input().brake, 1);
}

TEST_F(PlayerScriptsTest, ResetButtonRepairsAndRightsTheCarOncePerPress) {
  startMission("Saleen", 1);
  makeUiCamera();
  makeControl("RefreshButton", 0.4f, 0.4f);
  makeSampler(GameSettings::controlType::LRButtons);
  auto& human = humanCar();
  frames(5);
  human.transform().setEulerAngles({0, 0, 120});  // on its side
  human.transform().setPosition({3, 1.5f, 2});
  frames(1);
  // Drops whatever was captured during setup, so the counts below belong to the two presses.
  engine::Analytics::clearCaptured();
  hold("RefreshButton");
  // Held for six frames but counted once: the press triggers the repair, not the holding.
  frames(6);
  EXPECT_EQ(eventCount("ui_Refresh_Vehicle"), 1);
  // At a roll of 120 degrees up.y is cos(120) = -0.5; above 0.95 the car leans by less than about
  // 18 degrees.
  EXPECT_GT(human.transform().up().y, 0.95f);
  release("RefreshButton");
  // The button has to be seen as released before a second hold counts as a new press.
  frames(2);
  hold("RefreshButton");
  frames(2);
  EXPECT_EQ(eventCount("ui_Refresh_Vehicle"), 2);
}

TEST_F(PlayerScriptsTest, AssistsSwitchedOffReachTheCarInTheNextFrame) {
  startMission("Saleen", 1);
  makeUiCamera();
  makeControl("ABS", -0.8f, 0.4f);
  makeControl("ESP", -0.6f, 0.4f);
  makeControl("TC", -0.4f, 0.4f);
  makeSampler(GameSettings::controlType::LRButtons);
  engine::VehicleController& car = *humanCar().currentVehicleController();
  frames(2);
  EXPECT_TRUE(car.assists().brakeAssist);
  hold("ABS");
  hold("ESP");
  hold("TC");
  frames(1);
  EXPECT_FALSE(car.assists().brakeAssist);
  EXPECT_FALSE(car.assists().tractionControl);
  // Three buttons, four flags: the steering limit must be off as well as the steering assist.
  EXPECT_FALSE(car.assists().steeringAssist);
  EXPECT_FALSE(car.assists().steeringLimit);
}

TEST_F(PlayerScriptsTest, CameraFollowsUntilTheFinishAndGaugeValuesArePublished) {
  startMission("Saleen", 1);
  // The rig is made before the car, whose script then holds it and is already its target before
  // any frame runs.
  engine::VehicleCamera& rig = makeCameraRig();
  auto& human = humanCar({0, 0.2f, 5});
  EXPECT_EQ(human.cameraController.get(), &rig);
  EXPECT_EQ(rig.target(), &human.transform());
  EXPECT_EQ(rig.view(), engine::VehicleCamera::View::SmoothFollow);
  human.controls().forward = 1;
  runUntilSpeed(*human.currentVehicleController(), 8);
  frames(1);
  // The published speed has no sign, hence the absolute value on the controller's side.
  EXPECT_NEAR(GameManager::instance().session().car.speed,
              std::fabs(human.currentVehicleController()->forwardSpeed()), 1e-4f);
  EXPECT_GT(GameManager::instance().session().car.motorRpm, 0);
  EXPECT_GE(GameManager::instance().session().car.gear, 1);
  EXPECT_EQ(GameManager::instance().session().car.position, human.transform().position());
  human.controls().switchCamera = 1;  // one press, acted on once
  // The second frame would move the view past Bumper if the press were not used up by the first.
  frames(2);
  EXPECT_EQ(rig.view(), engine::VehicleCamera::View::Bumper);

  game().doDeathAction("test");
  frames(1);
  EXPECT_EQ(rig.target(), nullptr);
}

// A relay the race adds or removes while it runs is asked from the next frame on, and only while
// it is there; what it supplies is what the car reads.
TEST_F(PlayerScriptsTest, ControlsRelaysAddedOrRemovedDuringTheRaceAreAskedOnlyWhileThere) {
  // Both bases are needed: EngineModule lets the engine add and remove it, ControlsRelay is the
  // side asked for controls. forwardRead starts at -1, so a relay that was never read cannot pass
  // for one that saw 0.5.
  struct Relay : engine::EngineModule, ControlsRelay {
    int supplied = 0, read = 0;
    float forwardRead = -1;
    void supplyControls(DriverControls& c) override {
      ++supplied;
      c.forward = 0.5f;
    }
    void controlsRead(const DriverControls& c) override {
      ++read;
      forwardRead = c.forward;
    }
  };
  startMission("Saleen", 1);
  humanCar();
  frames(2);
  // These live on the stack, so both must be out of the engine before the test returns.
  Relay first, second;
  engine::Engine& engine = engine::Engine::instance();
  engine.addModule(&first);
  frames(3);
  engine.addModule(&second);
  frames(2);
  engine.removeModule(&first);
  frames(2);
  engine.removeModule(&second);
  frames(1);
  // The first relay is present for 3 + 2 = 5 frames and the second for 2 + 2 = 4. The last frame
  // runs with neither and must add to no count.
  EXPECT_EQ(first.supplied, 5);
  EXPECT_EQ(first.read, 5);
  EXPECT_EQ(second.supplied, 4);
  EXPECT_EQ(second.read, 4);
  EXPECT_FLOAT_EQ(second.forwardRead, 0.5f);
}

// Each quick tap on the camera key, however short, is one step to the next view.
TEST_F(PlayerScriptsTest, QuickCameraKeyTapsEachSwitchTheView) {
  startMission("Saleen", 1);
  KeyBindings::apply();
  engine::VehicleCamera& rig = makeCameraRig();
  makeUiCamera();
  makeSampler(GameSettings::controlType::LRButtons);
  humanCar({0, 0.2f, 5});
  frames(2);
  int switches = 0;
  for (int i = 0; i < 4; ++i) {
    const auto before = rig.view();
    // Down and up both arrive before the frame runs, so the key is no longer held when the frame
    // looks; the tap must still count.
    engine::Input::inputDown("C");
    engine::Input::inputUp("C");
    frames(1);
    if (rig.view() != before) ++switches;
    // Idle frames between taps; a late second switch would not be counted, as the view is compared
    // right after the first frame.
    frames(3);
  }
  EXPECT_EQ(switches, 4);
}

TEST_F(PlayerScriptsTest, FullDamageEndsTheRaceOnce) {
  startMission("Saleen", 1);
  humanCar();
  frames(1);
  engine::LogCapture log;
  GameManager::instance().session().fullyDamaged = true;
  frames(1);
  EXPECT_TRUE(game().session().isGameFinished);
  EXPECT_FALSE(game().session().isWin);
  // The frame that acts on the flag also clears it, so the next one finds nothing left to end the
  // race with.
  EXPECT_FALSE(GameManager::instance().session().fullyDamaged);
  EXPECT_EQ(log.count("damage"), 1);
}

TEST_F(PlayerScriptsTest, OnlineOpponentLeavesThePlayerLayerAndIsTheGoal) {
  startMission("Saleen", 1);
  engine::GameObject* car = makeCar("Opponent", {4, 0.2f, 9});
  auto& online = car->addComponent<OnlinePlayerScript>();
  EXPECT_EQ(game().session().onlinePlayerScript.get(), &online);
  EXPECT_EQ(engine::Layers::name(car->layer()), "Default");
  frames(3);
  // Published in the step's work, before that step moves the car.
  EXPECT_LT(engine::distance(game().session().goalPosition, car->transform().position()), 0.05f);
  // Also held against the starting z, so that a goal and a car that drifted off together would not
  // pass.
  EXPECT_NEAR(game().session().goalPosition.z, 9, 0.05f);
}

TEST_F(PlayerScriptsTest, CarWithoutVehiclePhysicsGetsNoFrameWork) {
  startMission("Saleen", 1);
  engine::GameObject* shell = engine::GameObject::create("Shell");
  auto& human = shell->addComponent<HumanPlayerScript>();
  // The same flag that ends the race for a car with physics in the test above.
  GameManager::instance().session().fullyDamaged = true;
  frames(2);
  EXPECT_EQ(human.currentVehicleController(), nullptr);
  EXPECT_FALSE(game().session().isGameFinished);  // the damage check is frame work too
  // Nothing consumed the flag, and the GameManager is a shared instance, so it is put back by
  // hand.
  GameManager::instance().session().fullyDamaged = false;
}

}  // namespace
}  // namespace velmorine
