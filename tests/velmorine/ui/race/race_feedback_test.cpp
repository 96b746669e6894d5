// What a race tells the player as it goes, in the real race scenes: the countdown, the camera at
// the start, the place among the robots, the gauge from rest, and the repair that puts the car
// back on the road.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/render/text_mesh.hpp"
#include "engine/road/spline_road.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/ui/race/race_position_script.hpp"
#include "velmorine/ui/race/race_ui_fixture.hpp"
#include "velmorine/ui/race/start_countdown.hpp"

namespace velmorine {
namespace {

class RaceFeedbackTest : public testing::RaceUiTest {
 protected:
  void SetUp() override {
    RaceUiTest::SetUp();
    frames(1);  // the fixture's sound player goes before the scene brings its own
    engine::GameObject::destroy(engine::GameObject::find("SoundEffects"));
    frames(1);
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    engine::SceneLoader::clearCache();
    registerGameComponents();
    engine::Physics::install();
    engine::Input::reset();
    KeyBindings::apply();
    engine::Engine::instance().addModule(&input_);
  }
  void TearDown() override {
    engine::Engine::instance().removeModule(&input_);
    engine::Input::reset();
    RaceUiTest::TearDown();
  }
  // The mission as the menu starts it, its scene loaded; nothing has run yet.
  void startMission(const char* car, int level) {
    Registry::setSelectedVehicle(car);
    Levels::instance().setGroup(car);
    game().gameType = GameManager::GameType::NONE;
    game().setCurrentLevel(level);
    engine::SceneManager::loadScene(game().getCurrentLevel().scene);
  }
  static std::string text(const char* object) {
    engine::GameObject* o = engine::GameObject::find(object);
    return o ? o->getComponent<engine::TextMesh>()->text() : "(none)";
  }
  static engine::Transform* camera() {
    return &engine::GameObject::findWithTag("MainCamera")->transform();
  }
  static void key(const char* name) {
    engine::Input::inputDown(name);
    engine::Input::inputUp(name);
  }
  static void runUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    engine::Engine::instance().runUntil(done, maxFrames);
  }

  engine::InputModule input_;
};

TEST_F(RaceFeedbackTest, TheCountdownShowsThirdsOfTheStartWaitThenGo) {
  struct Case {
    float since, go;
    const char* text;
  } cases[] = {{0, -1, "3"},    {0.3f, -1, "3"},  {0.35f, -1, "2"},     {0.7f, -1, "1"},
               {1.5f, -1, "1"}, {1.0f, 0, "GO!"}, {1.7f, 0.79f, "GO!"}, {1.9f, 0.8f, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(StartCountdown::textAt(c.since, 1.0f, c.go), c.text) << c.since << " " << c.go;
  EXPECT_EQ(RacePositionScript::place(40, {10, 55, 39, 41}), 3);
}

// From the first frame the camera looks at the start from behind; the countdown runs while the
// car is placed; the gauge does not show the last race's speed.
TEST_F(RaceFeedbackTest, TheRaceOpensBehindTheStartWithACountdownAndTheGaugeAtRest) {
  GameManager::instance().session().car.speed = 42;  // left over from the last race
  startMission("Saleen", 0);
  frames(1);
  EXPECT_FLOAT_EQ(GameManager::instance().session().car.speed, 0);
  EXPECT_EQ(text("Countdown"), "3");
  const engine::Vec3 opening = camera()->position();
  runUntil([] { return GameManager::instance().session().humanPlayerScript.get() != nullptr; });
  HumanPlayerScript* car = game().session().humanPlayerScript.get();
  ASSERT_NE(car, nullptr);
  frames(1);
  EXPECT_EQ(text("Countdown"), "GO!");
  // The camera was already where it now follows the car from.
  EXPECT_LT((camera()->position() - opening).length(), 1.5f);
  const engine::Vec3 toCar = car->transform().position() - camera()->position();
  EXPECT_GT(toCar.x * car->transform().forward().x + toCar.z * car->transform().forward().z, 2);
  runFor(1.0f);
  EXPECT_EQ(text("Countdown"), "");
}

TEST_F(RaceFeedbackTest, ARaceMissionShowsThePlaceAmongTheRobots) {
  startMission("Lamborghini", 2);  // "3 - Race"
  ASSERT_EQ(game().getCurrentLevel().gameType, "racing");
  runUntil([] { return GameManager::instance().session().humanPlayerScript.get() != nullptr; });
  engine::Input::inputDown("Up");
  runFor(4);
  engine::Input::inputUp("Up");
  const std::string place = text("Position");
  const std::string total = " / " + std::to_string(game().session().robotPayerScripts.size() + 1);
  ASSERT_GE(game().session().robotPayerScripts.size(), 1u);
  EXPECT_EQ(place.rfind("POS ", 0), 0u) << place;
  EXPECT_NE(place.find(total), std::string::npos) << place;
}

// The repair key puts a car stranded off the road back on the nearest road, facing along it.
TEST_F(RaceFeedbackTest, RepairPutsTheCarOnTheNearestRoadFacingAlongIt) {
  startMission("Saleen", 0);
  runUntil([] { return GameManager::instance().session().humanPlayerScript.get() != nullptr; });
  HumanPlayerScript* car = game().session().humanPlayerScript.get();
  ASSERT_NE(car, nullptr);
  frames(5);
  // Far off to the side, on its roof.
  const engine::Vec3 off = car->transform().position() + car->transform().right() * 14;
  car->transform().setPosition(off + engine::Vec3{0, 2, 0});
  car->transform().setEulerAngles({0, 30, 180});
  frames(2);
  key("R");
  frames(3);
  const engine::Vec3 at = car->transform().position();
  float nearest = 1e9f;
  engine::Vec3 along;
  for (const auto& o : engine::Engine::instance().activeScene().objects())
    if (auto* road = o->getComponent<engine::SplineRoad>())
      for (const auto& sample : road->worldSamples()) {
        const engine::Vec3 d = sample.position - at;
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        if (flat < nearest) {
          nearest = flat;
          along = sample.forward;
        }
      }
  EXPECT_LT(nearest, 1.5f);
  EXPECT_GT(
      std::fabs(car->transform().forward().x * along.x + car->transform().forward().z * along.z),
      0.95f);
  EXPECT_GT(car->transform().up().y, 0.95f);
}

}  // namespace
}  // namespace velmorine
