// The race scene's controller: race start at creation, the spawning sequence, the control check,
// the online start points and the online results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/register_driving.hpp"
#include "velmorine/driving/session/game_play_controller.hpp"
#include "velmorine/driving/session/online_positions_manager.hpp"
#include "velmorine/race/race_fixture.hpp"

namespace velmorine {
namespace {

// An online match that records what the race scene asks of it.
struct FakeMatch : OnlineMatchLink {
  // Read afresh on each isMasterClient call, so a test can switch between host and joiner on the
  // same match.
  bool master = true;
  std::vector<std::string> calls;    // remote calls, in order
  std::vector<std::string> created;  // "template group" of each networked creation
  // Runs inside onlineStart. A test that leaves it empty gets a match that accepts the start and
  // creates no car.
  std::function<void()> onStart;
  void onlineStart() override {
    if (onStart) onStart();
  }
  void remoteCall(std::string_view name) override { calls.emplace_back(name); }
  engine::GameObject* instantiateCar(std::string_view path, engine::Vec3 at, engine::Quat rotation,
                                     int group) override {
    // Only the template and group are recorded. The object is then created locally, so tests read
    // its placement from its own transform.
    created.push_back(std::string(path) + " " + std::to_string(group));
    return engine::Resources::instantiate(path, at, rotation);
  }
  void exitingGame() override {}
  bool isMasterClient() const override { return master; }
};

// Gives each test a private assets directory with one car template, so spawning runs without the
// game's real content.
class GamePlayControllerTest : public testing::RaceFixture {
 protected:
  // The game holds a plain pointer to this member, so TearDown must clear that pointer before the
  // fixture is destroyed.
  FakeMatch match;

  static void frames(int n) { engine::Engine::instance().runFrames(n); }
  void SetUp() override {
    RaceFixture::SetUp();
    previousAssets_ = engine::DataPaths::assetsDir();
    // The test's name is part of the path, so differently named tests do not share or delete each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmorine-spawn-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_ / "templates/Vehicles");
    // This template has a name and no components. Whatever else a test finds on the spawned car,
    // such as its HumanPlayerScript, was added by the spawn.
    std::ofstream(dir_ / "templates/Vehicles/Saleen.json") << R"({"name":"Saleen"})";
    engine::DataPaths::setAssetsDir(dir_);
    // Templates loaded earlier from another directory must not stand in for the one just written.
    engine::SceneLoader::clearCache();
    Registry::setSelectedVehicle("Saleen");
    Levels::instance().setGroup("Saleen");
  }
  void TearDown() override {
    if (game().onlineMatch == &match) game().onlineMatch = nullptr;
    RaceFixture::TearDown();
    // Restored after the base class has ended the scene. The cache is cleared again so later tests
    // do not receive the bare "Saleen" template.
    engine::DataPaths::setAssetsDir(previousAssets_);
    engine::SceneLoader::clearCache();
    std::filesystem::remove_all(dir_);
  }

  // An inactive start content holding a start point tagged "StartPosition".
  engine::GameObject* startContent(const std::string& name, engine::Transform* parent,
                                   engine::Vec3 at, float yaw) {
    engine::GameObject* content = engine::GameObject::create(name);
    content->transform().setParent(parent);
    engine::GameObject* start = engine::GameObject::create("Start");
    start->setTag("StartPosition");
    start->transform().setParent(&content->transform());
    // Set after parenting and as a world position, so callers give world coordinates whatever the
    // parent's transform is.
    start->transform().setPosition(at);
    start->transform().setEulerAngles({0, yaw, 0});
    // Only the content's own flag is cleared. The start point is inactive through its parent, so a
    // search limited to active objects would miss it.
    content->setActive(false);
    return content;
  }
  GamePlayController& makeController() {
    // Adding the component already starts the race, so game type, level, match and start content
    // have to be set up before this call.
    return engine::GameObject::create("GamePlayController")->addComponent<GamePlayController>();
  }
  // Instantiated objects carry the "(Clone)" suffix. The result is null until the car has been
  // spawned.
  engine::GameObject* spawned() { return engine::GameObject::find("Saleen(Clone)"); }

  std::filesystem::path dir_, previousAssets_;
};

TEST_F(GamePlayControllerTest, MissionCarIsPlacedAboveItsStartAfterTheSequence) {
  game().gameType = GameManager::GameType::NONE;
  game().setCurrentLevel(1);
  engine::GameObject* levels = engine::GameObject::create("LevelsSaleen");
  startContent("Missions", &levels->transform(), {5, 1, 3}, 90);
  // Cleared just before creation, so the last captured event below can only come from the
  // controller or what it started.
  engine::Analytics::clearCaptured();
  GamePlayController& controller = makeController();
  EXPECT_EQ(game().session().controller, &controller);
  ASSERT_FALSE(engine::Analytics::captured().empty());
  EXPECT_EQ(engine::Analytics::captured().back().rfind("level_start_", 0), 0u);  // awakeGame ran

  const float began = engine::Time::time();
  // The two advances bracket the spawn: no car after 1.0 s, a car 0.05 s later. The time check
  // allows 1.01 + 3 * 0.0213, about 1.074 s, since each advance can end a little past its target.
  advanceGameTime(1.0);
  EXPECT_EQ(spawned(), nullptr);
  advanceGameTime(0.05);
  engine::GameObject* car = spawned();
  ASSERT_NE(car, nullptr);
  EXPECT_LE(engine::Time::time() - began, 1.01f + 3 * 0.0213f);  // within a few frames of 1.01 s
  EXPECT_EQ(controller.spawnStep, 3);
  EXPECT_EQ(controller.spawnedCar(), car);
  // The start stands at height 1 and the car is placed 0.2 above it. Its x and yaw come from the
  // start unchanged.
  EXPECT_NEAR(car->transform().position().y, 1.2f, 1e-4f);
  EXPECT_NEAR(car->transform().position().x, 5, 1e-4f);
  EXPECT_NEAR(car->transform().eulerAngles().y, 90, 1e-3f);
  auto* human = car->getComponent<HumanPlayerScript>();
  ASSERT_NE(human, nullptr);
  EXPECT_EQ(game().session().humanPlayerScript.get(), human);
}

// Repeats the spawn over 24 fixed seeds and collects the starts used. The random choice varies
// between seeds but is the same in each run of the test.
TEST_F(GamePlayControllerTest, FreeDriveStartsAtOneOfTheFirstThreeStartsAndLogsTheMissingMission) {
  std::set<int> used;
  for (int seed = 1; seed <= 24; ++seed) {
    // Ends the previous round's scene, so the car found below belongs to this seed.
    engine::Engine::instance().reset();
    engine::Random::seed(seed);
    game().gameType = GameManager::GameType::SPORT;
    game().currentLevel.reset();
    engine::GameObject* holder = engine::GameObject::create("FreeModeStartPositionHolder");
    // Four starts at x = 0, 10, 20 and 30. The spacing lets the car's x give back the index: a car
    // at x = 20 used start 2.
    for (int i = 0; i < 4; ++i)
      startContent("Start" + std::to_string(i), &holder->transform(), {10.0f * i, 0, 0}, 0);
    // Capturing begins before the controller exists, so a message logged during its creation is
    // counted too.
    engine::LogCapture log;
    makeController();
    advanceGameTime(1.1);
    engine::GameObject* car = spawned();
    ASSERT_NE(car, nullptr);
    const int index = static_cast<int>(std::lround(car->transform().position().x / 10));
    EXPECT_NEAR(car->transform().position().y, 0.2f, 1e-4f);
    used.insert(index);
    EXPECT_EQ(log.count("Level object not created in editor "), 1);
  }
  // All of the first three must turn up and index 3, at x = 30, must not, although it exists in
  // the holder.
  EXPECT_EQ(used, (std::set<int>{0, 1, 2}));
}

TEST_F(GamePlayControllerTest, MissionSceneWithoutItsContentSpawnsNothing) {
  game().gameType = GameManager::GameType::NONE;
  game().setCurrentLevel(1);
  engine::LogCapture log;
  makeController();
  // Longer than the roughly 1.01 s a normal spawn takes, so a missing car means it was refused and
  // not merely late.
  advanceGameTime(1.2);
  EXPECT_EQ(spawned(), nullptr);
  EXPECT_TRUE(log.contains("LevelsSaleen"));
}

TEST_F(GamePlayControllerTest, TiltHintFollowsTheControlTypeWithinASecond) {
  game().gameType = GameManager::GameType::NONE;
  game().setCurrentLevel(1);
  GameSettings::setControlType(GameSettings::controlType::LRButtons);
  engine::GameObject* hint = engine::GameObject::create("gyroscope");
  GamePlayController& controller = makeController();
  // Assigned after creation, so the controller has to read the field when it runs its check and
  // not while it is being added.
  controller.gyroscope = hint;
  advanceGameTime(0.05);
  EXPECT_FALSE(hint->activeSelf());
  GameSettings::setControlType(GameSettings::controlType::Gyro);
  // The controller is not told about the new setting. It notices on its next repeated check, hence
  // the full second allowed here and below.
  advanceGameTime(1.0);
  EXPECT_TRUE(hint->activeSelf());
  GameSettings::setControlType(GameSettings::controlType::SWheel);
  advanceGameTime(1.0);
  EXPECT_FALSE(hint->activeSelf());
}

TEST_F(GamePlayControllerTest, OnlineRaceWithoutTheOnlineModuleSaysSo) {
  game().gameType = GameManager::GameType::ONLINE;
  game().currentLevel.reset();
  engine::LogCapture log;
  makeController();
  // No match was assigned in this test. The wait also runs past the time an offline car would
  // appear.
  advanceGameTime(1.5);
  EXPECT_TRUE(log.contains("online play is not available"));
  EXPECT_EQ(spawned(), nullptr);
}

TEST_F(GamePlayControllerTest, OnlineStartPointsByRoomRole) {
  auto build = [this] {
    engine::GameObject* manager = engine::GameObject::create("Online");
    for (const char* name : {"A", "Scenery", "B"}) {
      engine::GameObject* child = engine::GameObject::create(name);
      child->transform().setParent(&manager->transform());
      if (name[0] != 'S') child->setTag("StartPosition");
      child->setActive(false);
    }
    // Added last because the component collects its tagged children as it is added: the size check
    // further down passes without a frame having run.
    manager->addComponent<OnlinePositionsManager>();
    return manager;
  };

  game().gameType = GameManager::GameType::SPORT;
  // The reference turns null once the object is gone, where a plain pointer would be left
  // dangling. The frame that follows lets the removal take place.
  engine::Ref<engine::GameObject> offline(build());
  frames(1);
  EXPECT_EQ(offline.get(), nullptr);  // removed with its whole object
  EXPECT_TRUE(game().session().racerStartPositions.empty());

  game().gameType = GameManager::GameType::ONLINE;
  engine::GameObject* online = build();
  // Only "A" and "B" carry the tag, so "Scenery" is shown but takes no place in the list.
  ASSERT_EQ(game().session().racerStartPositions.size(), 2u);
  EXPECT_TRUE(online->transform().child(1)->gameObject().activeSelf());  // other children shown
  game().onlineMatch = &match;
  match.master = true;
  // The master gets list entry 0 and the joiner entry 1. Entry 1 is child 2, "B", because the
  // untagged child between them is skipped.
  EXPECT_EQ(&OnlinePositionsManager::getPosition(game().session())->gameObject(),
            &online->transform().child(0)->gameObject());
  match.master = false;
  EXPECT_EQ(&OnlinePositionsManager::getPosition(game().session())->gameObject(),
            &online->transform().child(2)->gameObject());

  engine::Engine::instance().reset();  // the scene ends, and its start points with it
  game().onlineMatch = &match;
  engine::LogCapture log;
  // The role is still joiner, so entry 1 is asked of an empty list. The answer is null plus a log
  // line, and callers must handle the null.
  EXPECT_EQ(OnlinePositionsManager::getPosition(game().session()), nullptr);
  EXPECT_TRUE(log.contains("no start point 1"));
}

TEST_F(GamePlayControllerTest, OnlineCarWaitsFrozenAboveItsStartUntilTheChallengeStarts) {
  // The template below names its components by type, and those types must be registered before it
  // is loaded.
  engine::registerPhysicsComponents();
  registerDrivingComponents();
  std::ofstream(dir_ / "templates/Vehicles/Saleen.json")
      << R"({"name":"Saleen","components":[{"type":"Rigidbody","mass":1300},{"type":"BoxCollider"}]})";
  engine::SceneLoader::clearCache();
  game().gameType = GameManager::GameType::ONLINE;
  game().currentLevel.reset();
  engine::GameObject* manager = engine::GameObject::create("Online");
  for (float x : {-3.0f, 3.0f}) {
    engine::GameObject* start = engine::GameObject::create("Start");
    start->setTag("StartPosition");
    start->transform().setParent(&manager->transform());
    start->transform().setPosition({x, 2, 0});
  }
  manager->addComponent<OnlinePositionsManager>();
  game().onlineMatch = &match;
  match.master = false;  // the joiner
  OnlineRaceController* controller = nullptr;
  match.onStart = [&] {
    // Taken from the session, the way a match reaches the controller, and through its
    // OnlineRaceController interface.
    controller = game().session().controller;
    controller->spawnOnlineCar();  // as the match does once in a room
  };
  makeController();
  advanceGameTime(0.1);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(match.created, (std::vector<std::string>{"Vehicles/Saleen 0"}));
  engine::GameObject* car = spawned();
  ASSERT_NE(car, nullptr);
  // The joiner uses the second start, at x = 3. An online car is set 0.3 above its start, 2 + 0.3
  // = 2.3, where an offline one gets 0.2.
  EXPECT_NEAR(car->transform().position().x, 3, 1e-4f);
  EXPECT_NEAR(car->transform().position().y, 2.3f, 1e-4f);
  auto* body = car->getComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  // A kinematic body ignores gravity, which holds the car in the air until the challenge starts.
  EXPECT_TRUE(body->isKinematic());
  advanceGameTime(1);
  EXPECT_NEAR(car->transform().position().y, 2.3f, 1e-4f);  // frozen on the grid
  controller->challengeStarted();
  EXPECT_FALSE(body->isKinematic());
  // At earth gravity half a second of falling covers about 1.2 m, well over the 0.3 m needed to
  // drop below 2.0.
  advanceGameTime(0.5);
  EXPECT_LT(car->transform().position().y, 2.0f);  // released: it falls
}

TEST_F(GamePlayControllerTest, OnlineResultsTellTheOtherPlayerOnce) {
  game().gameType = GameManager::GameType::ONLINE;
  game().currentLevel.reset();
  game().onlineMatch = &match;
  GamePlayController& controller = makeController();
  engine::Analytics::clearCaptured();
  // The remote call names what the receiver should do, so a win here sends "looseGame". The first
  // result stands: later calls neither change isWin nor send again.
  controller.winGame();
  controller.winGame();  // the opponent's reply finds the race won
  controller.looseGame();
  EXPECT_TRUE(game().session().isGameFinished);
  EXPECT_TRUE(game().session().isWin);
  EXPECT_EQ(match.calls, (std::vector<std::string>{"looseGame"}));
  int won = 0;
  for (const auto& e : engine::Analytics::captured()) won += e == "online_game_won";
  EXPECT_EQ(won, 1);
}

TEST_F(GamePlayControllerTest, AChallengeStartedBeforeTheCarExistsIsLoggedAndToldOnce) {
  game().gameType = GameManager::GameType::ONLINE;
  game().currentLevel.reset();
  game().onlineMatch = &match;
  GamePlayController& controller = makeController();
  engine::LogCapture log;
  // No game time has passed, so there is no car to release. The start is still recorded and sent
  // on. Without the once-only rule the two sides would keep answering each other.
  controller.challengeStarted();
  controller.challengeStarted();  // the other player's echo finds it started
  EXPECT_TRUE(game().session().isGameStarted);
  EXPECT_EQ(log.count("without a human player script"), 1);
  EXPECT_EQ(match.calls, (std::vector<std::string>{"challengeStarted"}));
}

TEST_F(GamePlayControllerTest, OnlineLossTellsTheOtherPlayerItWon) {
  game().gameType = GameManager::GameType::ONLINE;
  game().currentLevel.reset();
  game().onlineMatch = &match;
  GamePlayController& controller = makeController();
  // The mirror of the win: the opponent is told "winGame" once, and the repeated call sends
  // nothing.
  controller.looseGame();
  controller.looseGame();
  EXPECT_TRUE(game().session().isGameFinished);
  EXPECT_FALSE(game().session().isWin);
  EXPECT_EQ(match.calls, (std::vector<std::string>{"winGame"}));
}

}  // namespace
}  // namespace velmorine
