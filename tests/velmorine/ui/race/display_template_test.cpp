// The race display template as scenes instantiate it: every object the other parts look up by
// name or tag, colliders that the UI camera's rays reach on common screen shapes, and the whole
// display racing on the test track.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/input/control_touches.hpp"
#include "velmorine/driving/session/race_runner.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/ui/race/control_type_switcher.hpp"
#include "velmorine/ui/race/popup_menu_script.hpp"
#include "velmorine/ui/race/race_ui_fixture.hpp"
#include "velmorine/ui/race/register_race_ui.hpp"
#include "velmorine/ui/race/switch_script.hpp"

namespace velmorine {
namespace {

// A name added here must have a box collider, sit on the UI layer and be hit by a touch on the
// tested screens. A control that hides with the control type also needs a place in the touch
// test's `steering` condition.
const char* const kControls[] = {"GasPedal",  "ReversePedal",  "HandBrake", "RollLeft",
                                 "RollRight", "SteeringWheel", "ABS",       "ESP",
                                 "TC",        "SwitchCamera",  "Pause",     "RefreshButton"};

// The descendant of `root` named `name`, active or not.
engine::GameObject* descendant(engine::GameObject* root, std::string_view name) {
  if (root->name() == name) return root;
  // Goes through the transforms depth first, so with duplicate names the first in child order
  // wins. GameObject::find would not do, as it passes over inactive objects such as the steering
  // wheel while the buttons are chosen.
  for (int i = 0; i < root->transform().childCount(); ++i)
    if (engine::GameObject* o = descendant(&root->transform().child(i)->gameObject(), name))
      return o;
  return nullptr;
}

// Sets up the real assets and the component types before a test instantiates the template, and
// leaves the instantiating to the test, so that the control type can be stored first.
class DisplayTemplateTest : public testing::RaceUiTest {
 protected:
  void SetUp() override {
    RaceUiTest::SetUp();
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    // The cache outlives a test, and another fixture below points the assets folder elsewhere, so
    // templates read from there must be dropped.
    engine::SceneLoader::clearCache();
    registerGameComponents();
    registerRaceUiComponents();
    chooseOfflineRace();
  }

  // An offline race, not waiting for a match (again after each engine reset, which starts a
  // fresh game).
  void chooseOfflineRace() {
    Registry::setSelectedVehicle("Saleen");
    Levels::instance().setGroup("Saleen");
    game().gameType = GameManager::GameType::LEVEL;
    game().setCurrentLevel(0);
  }

  // Captures the log only while the template loads. The checks here do not stop the test, so a
  // caller that uses the result has to assert that it is not null.
  engine::GameObject* instantiate() {
    engine::LogCapture log;
    engine::GameObject* display = engine::Resources::instantiate("Race/Display", {0, -500, 5}, {});
    EXPECT_NE(display, nullptr);
    EXPECT_FALSE(log.contains("error")) << "the template loads without errors";
    return display;
  }
};

TEST_F(DisplayTemplateTest, HoldsEveryObjectThatOtherPartsLookUp) {
  // Stored before the first frame, which applies it. The steering wheel is therefore inactive
  // below, yet must still be in the template.
  GameSettings::setControlType(GameSettings::controlType::LRButtons);
  engine::GameObject* display = instantiate();
  ASSERT_NE(display, nullptr);
  frames(1);
  engine::GameObject* camObject = engine::GameObject::find("UICamera");
  ASSERT_NE(camObject, nullptr);
  engine::Camera* cam = camObject->getComponent<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(cam->orthographic);
  // Half the view's height, so the display is exactly one unit high and its width equals the
  // aspect ratio, 1.78 units at 1280x720.
  EXPECT_FLOAT_EQ(cam->orthographicSize, 0.5f);
  EXPECT_FLOAT_EQ(camObject->transform().position().x, 0);
  // The camera draws the UI layer alone, which is why the controls below have to be on it.
  EXPECT_EQ(cam->cullingMask, engine::Layers::bit(engine::Layers::index("UI")));
  for (const char* name : kControls) {
    engine::GameObject* o = descendant(display, name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_NE(o->getComponent<engine::BoxCollider>(), nullptr) << name;
    EXPECT_EQ(o->layer(), engine::Layers::index("UI")) << name;
  }
  engine::GameObject* gauges = engine::GameObject::findWithTag("Speedometer");
  ASSERT_NE(gauges, nullptr);
  // Counts the active dials: the template holds four, and just one may be left showing for the
  // chosen car.
  int shownGauges = 0;
  for (int i = 1; i <= 4; ++i) {
    engine::Transform* g = gauges->transform().find("speedometer" + std::to_string(i));
    ASSERT_NE(g, nullptr);
    shownGauges += g->gameObject().activeSelf();
  }
  EXPECT_EQ(shownGauges, 1);
  // Looked up through the parent's transform because it starts inactive.
  engine::Transform* gyro = display->transform().find("Gyroscope");
  ASSERT_NE(gyro, nullptr);
  EXPECT_FALSE(gyro->gameObject().activeSelf());
  EXPECT_NE(engine::GameObject::find("Waypointer"), nullptr);
  EXPECT_NE(engine::GameObject::find("TimerText"), nullptr);

  // The popup component got every popup, all closed while a race runs.
  PopupMenuScript* popups = display->getComponentInChildren<PopupMenuScript>();
  ASSERT_NE(popups, nullptr);
  for (auto* ref : {&popups->controls, &popups->pauseMenu, &popups->deathMenu, &popups->winMenu,
                    &popups->loadingMenu, &popups->waitingMenu, &popups->nextLevelButton})
    EXPECT_NE(ref->get(), nullptr);
  // The popup component hides this object behind a result, so it has to be the same one that
  // others find by its tag.
  EXPECT_EQ(popups->speedometer.get(), gauges);
}

TEST_F(DisplayTemplateTest, TheRaceMusicLoopsOnTheMusicBusUntilTheRaceEnds) {
  engine::GameObject* display = instantiate();
  ASSERT_NE(display, nullptr);
  frames(1);
  ASSERT_FALSE(sounds.events().empty());
  // Taking the first event means the music must start before any other sound of the display. It is
  // kept as a copy because the list grows before the last check.
  const engine::AudioRecorder::Event music = sounds.events().front();
  EXPECT_EQ(music.clip, "music_race");
  EXPECT_TRUE(music.params.loop);
  EXPECT_EQ(music.params.bus, engine::AudioBus::Music);
  engine::GameObject::destroy(display);
  // The stop is looked for after a frame, when the destruction has run its course.
  frames(1);
  EXPECT_EQ(sounds.events().back().kind, engine::AudioRecorder::Kind::Stop);
  // Comparing the voice proves that the music itself stopped, not some other sound.
  EXPECT_EQ(sounds.events().back().voice, music.voice);
}

TEST_F(DisplayTemplateTest, EveryControlIsHitByATouchAtItsScreenPositionOnWideAndSquareScreens) {
  // Aspect ratios of about 1.78, 1.33 and 2.22: anchored controls move with the edges, and on the
  // narrowest they come closest to one another.
  for (auto [w, h] : {std::pair{1280, 720}, {1024, 768}, {2400, 1080}}) {
    for (auto type : {GameSettings::controlType::LRButtons, GameSettings::controlType::SWheel}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + GameSettings::name(type));
      // The order matters: the reset drops the race choice, so that is made again, and size and
      // control type are set before the template sees its first frame.
      engine::Engine::instance().reset();
      chooseOfflineRace();
      engine::Engine::instance().setScreenSize(w, h);
      GameSettings::setControlType(type);
      instantiate();
      frames(2);
      engine::Camera* cam = engine::GameObject::find("UICamera")->getComponent<engine::Camera>();
      for (const char* name : kControls) {
        const bool steering = std::string(name) == "RollLeft" || std::string(name) == "RollRight" ||
                              std::string(name) == "SteeringWheel";
        auto pixel = screenPositionOf(name);
        // True for a steering control of the type not chosen. With SWheel, RollLeft gives true !=
        // false, so it must be hidden; SteeringWheel gives true != true, so it goes on to the hit
        // test.
        if (steering &&
            (type == GameSettings::controlType::SWheel) != (std::string(name) == "SteeringWheel")) {
          EXPECT_FALSE(pixel.has_value()) << name << " is hidden";
          continue;
        }
        ASSERT_TRUE(pixel.has_value()) << name;
        EXPECT_GE(pixel->x, 0) << name;
        EXPECT_LE(pixel->x, float(w)) << name;
        EXPECT_GE(pixel->y, 0) << name;
        EXPECT_LE(pixel->y, float(h)) << name;
        // The name of the hit object is compared, so a neighbour or panel whose collider lies in
        // front of the control fails the test too.
        engine::GameObject* hit = raycastControl(*cam, *pixel);
        ASSERT_NE(hit, nullptr) << name;
        EXPECT_EQ(hit->name(), name);
      }
    }
  }
}

TEST_F(DisplayTemplateTest, APopupTakesTheTouchesThatMissItsButtons) {
  GameSettings::setControlType(GameSettings::controlType::LRButtons);
  instantiate();
  frames(1);
  engine::Camera* cam = engine::GameObject::find("UICamera")->getComponent<engine::Camera>();
  // Measured before the popup opens, so the later ray goes to where the player saw the pedal.
  const engine::Vec2 gas = *screenPositionOf("GasPedal");
  // Stands for a press of the pause button; the next frame opens the menu.
  heldSampler().pause = true;
  frames(1);
  ASSERT_TRUE(engine::GameObject::find("PauseMenu"));
  // The pause panel does not cover the pedal at the screen's right edge; the buttons on it win
  // over the panel.
  EXPECT_EQ(raycastControl(*cam, gas)->name(), "GasPedal");
  for (const char* name : {"ContinueButton", "MenuButton", "RetryButton", "GyroMode",
                           "LeftRightMode", "WheelMode", "KMHButton", "MPHButton"}) {
    auto pixel = screenPositionOf(name);
    ASSERT_TRUE(pixel.has_value()) << name;
    EXPECT_EQ(raycastControl(*cam, *pixel)->name(), name);
  }
  // Beside the option rows, 0.45 display units right of the centre: the panel itself.
  const float w = float(engine::Engine::instance().screenWidth()),
              h = float(engine::Engine::instance().screenHeight());
  // One display unit is the screen's height, so 0.45 units are 0.45 * h pixels: on a 1280x720
  // screen the point is (964, 360).
  EXPECT_EQ(raycastControl(*cam, {w / 2 + 0.45f * h, h / 2})->name(), "Panel");
}

// The test track with its stand-in display replaced by the template, as the race scenes use it,
// in an assets folder that shares everything else with the real one.
class DisplayRaceTest : public DisplayTemplateTest {
 protected:
  void SetUp() override {
    DisplayTemplateTest::SetUp();
    // The fixture's sound player is gone before the scene (with its own) loads.
    frames(1);
    engine::GameObject::destroy(engine::GameObject::find("SoundEffects"));
    frames(1);
    namespace fs = std::filesystem;
    // The process id keeps test processes that run side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("raceui-display-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "assets" / "scenes");
    // The scenes folder is left out and stays a real directory. Were it a link as well, the track
    // written below would land in the real assets.
    for (const auto& entry : fs::directory_iterator(VELMORINE_ASSETS_DIR))
      if (entry.path().filename() != "scenes")
        fs::create_directory_symlink(entry.path(), dir_ / "assets" / entry.path().filename());
    nlohmann::json track = nlohmann::json::parse(
        std::ifstream(fs::path(VELMORINE_ASSETS_DIR) / "scenes/test_track.json"));
    nlohmann::json objects = nlohmann::json::array();
    for (auto& o : track["objects"]) {
      const std::string name = o.value("name", "");
      // These are the objects that the template brings along itself. Left in, they would give
      // lookups by name two candidates.
      if (name == "UICamera" || name == "Timer" || name == "RaceDisplay" || name == "gyroscope")
        continue;
      if (name == "GamePlayController")
        for (auto& c : o["components"])
          if (c.value("type", "") == "GamePlayController")
            c["gyroscope"] = {{"ref", "RaceDisplay/Gyroscope"}};
      objects.push_back(o);
    }
    objects.push_back({{"name", "RaceDisplay"}, {"template", "Race/Display"}});
    track["objects"] = objects;
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // scene load reads it.
    std::ofstream(dir_ / "assets/scenes/display_track.json") << track.dump();
    // Times are in seconds. The pedal gets a press with no release, so it stays held for the rest
    // of the race, while Pause and ContinueButton frame one second of standstill.
    std::ofstream(dir_ / "drive.ndjson") << "{\"t\":0.8,\"tap\":\"ABS\"}\n"
                                            "{\"t\":1.5,\"press\":\"GasPedal\"}\n"
                                            "{\"t\":3,\"tap\":\"Pause\"}\n"
                                            "{\"t\":4,\"tap\":\"ContinueButton\"}\n";
    engine::DataPaths::setAssetsDir(dir_ / "assets");
    // Cleared after the folder changes, so nothing loaded from the real assets is used for this
    // race.
    engine::SceneLoader::clearCache();
    engine::Input::reset();
    // The engine keeps a pointer to this member, so TearDown has to remove it before the fixture
    // goes.
    engine::Engine::instance().addModule(&input_);
    GameSettings::setControlType(GameSettings::controlType::LRButtons);
  }
  void TearDown() override {
    engine::Engine::instance().removeModule(&input_);
    engine::Input::reset();
    DisplayTemplateTest::TearDown();
    // The real assets come back before the temporary tree goes. remove_all deletes the links
    // themselves and does not follow them, so the shared assets stay.
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  engine::InputModule input_;
};

TEST_F(DisplayRaceTest, ARaceDrivenThroughTheDisplayEndsInTheWinPopupWithItsStars) {
  // The scene name must match the file written in SetUp, without its extension.
  Level level(0, "Test", "checkpoints", "display_track");
  level.neededCheckpointsCount = 3;
  level.gameTimeLimit = 30;
  level.checkPointTimeToAdd = 5;
  level.goodFinishTime = 20;
  RaceOptions options;
  options.car = "Saleen";
  options.scene = "display_track";
  options.levelOverride = level;
  options.driver = "script:" + (dir_ / "drive.ndjson").string();
  // A fixed seed keeps the random part of the race the same from run to run.
  options.seed = 7;
  // A cap well above the 30 s limit, even with 5 s added at each of the three checkpoints, so the
  // race ends by its own rules.
  options.maxSeconds = 60;
  engine::LogCapture log;
  const RaceRun run = runRace(options);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_FALSE(log.contains("unknown component type"));
  EXPECT_EQ(run.summary.result, "win");
  // The pause lasts about one second; asking for 0.8 leaves room for the frames that the taps
  // take.
  EXPECT_EQ(run.summary.checkPointInfo, "3/3");
  // The pause between the taps at 3 s and 4 s held the clock: game time lags the real time.
  EXPECT_LT(run.summary.raceSeconds, run.summary.realSeconds - 0.8);

  // The race scene is still up. The result came in after the popups' frame work, so the next
  // frame opens the win popup, which freezes time and reveals the stars frame by frame.
  frames(1);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  ASSERT_NE(engine::GameObject::find("WinMenu"), nullptr);
  EXPECT_EQ(engine::GameObject::find("PauseMenu"), nullptr);
  EXPECT_EQ(engine::GameObject::find("GasPedal") != nullptr, true);
  EXPECT_EQ(engine::GameObject::findWithTag("Speedometer"), nullptr);  // hidden behind the result
  EXPECT_EQ(engine::GameObject::find("CheckpointsInfo")->getComponent<engine::TextMesh>()->text(),
            "3/3");
  EXPECT_FALSE(
      engine::GameObject::find("TimerText")->getComponent<engine::TextMesh>()->text().empty());
  ASSERT_NE(InputManager::inScene(), nullptr);
  // The tap at 0.8 s switched the assist off. Both the flag and the toggle's colour must still say
  // so after the race.
  EXPECT_FALSE(InputManager::inScene()->controls.abs);
  EXPECT_EQ(engine::GameObject::find("ABS")->getComponent<engine::MeshRenderer>()->material().color,
            SwitchScript::kOffColor);
  // The win popup tells the race's time.
  const std::string time =
      engine::GameObject::find("ResultTime")->getComponent<engine::TextMesh>()->text();
  // rfind from position 0 tests for a prefix, here a time of less than a minute.
  EXPECT_EQ(time.rfind("TIME 00:", 0), 0u) << time;
  // Time is frozen, so the reveal counts frames: 28 for a star, hence 56 for two.
  frames(28 * run.summary.stars);
  int shown = 0;
  // find passes over inactive groups, so only stars in an open group are added up.
  for (const char* group : {"OneStar", "TwoStars", "ThreeStars"})
    if (engine::GameObject* g = engine::GameObject::find(group))
      for (int i = 0; i < g->transform().childCount(); ++i)
        shown += g->transform().child(i)->gameObject().activeSelf();
  EXPECT_EQ(shown, run.summary.stars);
}

// A race lost on the clock says so in the loss popup.
TEST_F(DisplayRaceTest, ALossTellsWhyTheRaceWasLost) {
  Level level(0, "Test", "checkpoints", "display_track");
  level.neededCheckpointsCount = 3;
  // With no one driving, the three seconds simply run out, long before the 20 s cap below.
  level.gameTimeLimit = 3;
  RaceOptions options;
  options.car = "Saleen";
  options.scene = "display_track";
  options.levelOverride = level;
  options.driver = "idle";
  options.maxSeconds = 20;
  const RaceRun run = runRace(options);
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_EQ(run.summary.result, "loss");
  // As after a win, the popup opens in the frame that follows the result.
  frames(1);
  ASSERT_NE(engine::GameObject::find("DeathMenu"), nullptr);
  EXPECT_EQ(engine::GameObject::find("Reason")->getComponent<engine::TextMesh>()->text(),
            "TIME IS UP");
}

}  // namespace
}  // namespace velmorine
