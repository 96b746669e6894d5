// Races on the test track with the real car, the real triggers and the real rules, driven through
// the display's controls by a timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/render/render_components.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "velmorine/driving/input/input_manager.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/register_driving.hpp"
#include "velmorine/driving/replay/best_runs.hpp"
#include "velmorine/driving/replay/ghost_car.hpp"
#include "velmorine/driving/replay/replay_runner.hpp"
#include "velmorine/driving/session/race_runner.hpp"
#include "velmorine/race/race_components.hpp"
#include "velmorine/race/race_fixture.hpp"
#include "velmorine/services/player_options.hpp"
#include "velmorine/services/service_components.hpp"

namespace velmorine {
namespace {

class RaceRunnerTest : public testing::RaceFixture {
 protected:
  static void frames(int n) { engine::Engine::instance().runFrames(n); }
  void SetUp() override {
    RaceFixture::SetUp();
    // The track brings its own sound player (it plays through the fixture's recorder). The
    // fixture's one is started and fully gone before the race scene loads: a load outside a frame
    // frees objects still waiting to start or to be swept while the engine's lists name them.
    frames(1);
    engine::GameObject::destroy(engine::GameObject::find("SoundEffects"));
    frames(1);
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    engine::SceneLoader::clearCache();
    engine::registerRenderComponents();
    engine::registerPhysicsComponents();
    engine::registerVehicleComponents();
    engine::AudioSource::registerType();
    registerRaceComponents();
    registerServiceComponents();
    registerDrivingComponents();
    engine::Input::reset();
    engine::Engine::instance().addModule(&input_);
    GameSettings::setControlType(GameSettings::controlType::LRButtons);
    dir_ = std::filesystem::temp_directory_path() /
           ("velmorine-race-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    engine::Engine::instance().removeModule(&input_);
    engine::Input::reset();
    std::filesystem::remove_all(dir_);
    RaceFixture::TearDown();
  }

  std::string script(const std::string& lines) {
    const auto file = dir_ / "drive.ndjson";
    std::ofstream(file) << lines;
    return "script:" + file.string();
  }
  // A mission on the test track: the start at z = 0, checkpoints every 30 m from z = 30, security
  // points at z = 40 and 75, the finish at z = 105 and water from z = 165.
  static Level trackLevel(const std::string& gameType, int needed, float limit) {
    Level level(0, "Test", gameType, "test_track");
    level.neededCheckpointsCount = needed;
    level.gameTimeLimit = limit;
    level.checkPointTimeToAdd = 5;
    level.goodFinishTime = 20;
    return level;
  }
  RaceSummary race(const Level& level, const std::string& driver, double maxSeconds = 60) {
    return raceRun(level, driver, maxSeconds).summary;
  }
  RaceRun raceRun(const Level& level, const std::string& driver, double maxSeconds = 60) {
    RaceOptions options;
    options.car = "Saleen";
    options.scene = "test_track";
    options.levelOverride = level;
    options.driver = driver;
    options.seed = 7;
    options.maxSeconds = maxSeconds;
    RaceRun run = runRace(options);
    EXPECT_TRUE(run.ok) << run.error;
    return run;
  }
  static bool hasEvent(const RaceSummary& s, const std::string& prefix) {
    return std::any_of(s.events.begin(), s.events.end(),
                       [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }

  std::filesystem::path dir_;
  engine::InputModule input_;
};

TEST_F(RaceRunnerTest, HoldingTheGasPedalPassesTheCheckpointsToAWin) {
  const RaceSummary s =
      race(trackLevel("checkpoints", 3, 30), script("{\"t\":1.5,\"press\":\"GasPedal\"}\n"));
  EXPECT_EQ(s.result, "win");
  EXPECT_EQ(s.checkPointInfo, "3/3");
  EXPECT_GE(s.stars, 1);
  EXPECT_GT(s.odometer, 85);   // the third checkpoint stands 90 m down the road
  EXPECT_LT(s.odometer, 130);  // and the water was never reached
  EXPECT_GT(s.timerTime, 30 - s.raceSeconds + 3 * 5 - 0.5);  // each checkpoint added its bonus
  EXPECT_TRUE(hasEvent(s, "level_start_"));
  EXPECT_TRUE(hasEvent(s, "level_win_"));
  EXPECT_EQ(sounds.played(),
            (std::vector<std::string>{"checkpoint", "checkpoint", "checkpoint", "win"}));
}

TEST_F(RaceRunnerTest, LapOverTheSecurityPointsWinsAtTheFinishLine) {
  const RaceSummary s =
      race(trackLevel("lap", 1, 40), script("{\"t\":1.2,\"press\":\"GasPedal\"}\n"));
  EXPECT_EQ(s.result, "win");
  EXPECT_EQ(s.checkPointInfo, "1/1");
  EXPECT_GT(s.odometer, 100);
}

TEST_F(RaceRunnerTest, CarDrivenIntoTheWaterLosesOneAndAHalfSecondsLater) {
  // More checkpoints than the chain holds: the car drives on past the finish into the water.
  const RaceSummary s =
      race(trackLevel("checkpoints", 9, 60), script("{\"t\":1.2,\"press\":\"GasPedal\"}\n"));
  EXPECT_EQ(s.result, "loss");
  EXPECT_GT(s.odometer, 160);
  EXPECT_TRUE(hasEvent(s, "level_death_"));
}

TEST_F(RaceRunnerTest, IdleCarLosesWhenTheClockRunsOut) {
  const RaceSummary s = race(trackLevel("lap", 1, 4), "idle");
  EXPECT_EQ(s.result, "loss");
  EXPECT_NEAR(s.raceSeconds, 4, 0.1);
  EXPECT_LT(s.odometer, 1);
}

TEST_F(RaceRunnerTest, SteeringTurnsTheCarOffTheRoadToEitherSide) {
  // Straight on, then steering for a second and a half: the car leaves the road on that side and
  // misses the finish line; the script quits before the clock runs out.
  struct Case {
    GameSettings::controlType type;
    const char* steer;
    float side;  // +1 right (+x), -1 left
  };
  const Case cases[] = {
      {GameSettings::controlType::LRButtons,
       "{\"t\":3,\"press\":\"RollRight\"}\n{\"t\":4.5,\"release\":\"RollRight\"}\n", 1},
      {GameSettings::controlType::LRButtons,
       "{\"t\":3,\"press\":\"RollLeft\"}\n{\"t\":4.5,\"release\":\"RollLeft\"}\n", -1},
      {GameSettings::controlType::Gyro, "{\"t\":3,\"tilt\":-35}\n{\"t\":4.5,\"tilt\":0}\n",
       1},  // clockwise: right
      {GameSettings::controlType::Gyro, "{\"t\":3,\"tilt\":35}\n{\"t\":4.5,\"tilt\":0}\n", -1},
  };
  for (const Case& c : cases) {
    engine::Engine::instance().reset();
    engine::Input::reset();
    GameSettings::setControlType(c.type);
    const RaceSummary s =
        race(trackLevel("lap", 1, 40), script(std::string("{\"t\":1.2,\"press\":\"GasPedal\"}\n") +
                                              c.steer + "{\"t\":9,\"quit\":true}\n"));
    EXPECT_EQ(s.result, "unfinished") << c.steer;
    EXPECT_EQ(s.checkPointInfo, "0/1") << c.steer;
    EXPECT_NEAR(s.realSeconds, 9, 0.05);
    EXPECT_GT(s.odometer, 40);
    // The scene stays loaded after the run: the car stands off the road on the steered side.
    HumanPlayerScript* human = game().session().humanPlayerScript.get();
    ASSERT_NE(human, nullptr);
    EXPECT_GT(human->transform().position().x * c.side, 7) << c.steer;
  }
}

TEST_F(RaceRunnerTest, SameSeedAndDriverGiveTheSameRace) {
  const std::string drive =
      script("{\"t\":1.2,\"press\":\"GasPedal\"}\n{\"t\":2.5,\"tilt\":-20}\n");
  engine::Engine::instance().reset();  // both runs start from the same clock
  const RaceSummary a = race(trackLevel("checkpoints", 3, 30), drive);
  engine::Engine::instance().reset();
  const RaceSummary b = race(trackLevel("checkpoints", 3, 30), drive);
  EXPECT_EQ(a.toJson(), b.toJson());
}

// A drive that steers, brakes and repairs, so every kind of recorded value is played.
constexpr const char* kBusyDrive =
    "{\"t\":1.2,\"press\":\"GasPedal\"}\n{\"t\":2.5,\"tilt\":-20}\n"
    "{\"t\":3,\"key\":\"R\"}\n{\"t\":3.5,\"tilt\":10}\n{\"t\":4,\"key\":\"Space\"}\n";

TEST_F(RaceRunnerTest, PlayingARecordedRaceBackGivesTheSameSummaryEachTime) {
  const Level level = trackLevel("checkpoints", 3, 30);
  GameSettings::setControlType(GameSettings::controlType::Gyro);
  frames(17);  // the race does not start on a round clock
  const RaceRun recorded = raceRun(level, script(kBusyDrive));
  ASSERT_EQ(recorded.summary.result, "win");
  ASSERT_FALSE(recorded.replay.frames.empty());
  EXPECT_EQ(recorded.replay.header.result, "win");
  const auto& f = recorded.replay.frames;
  EXPECT_TRUE(
      std::any_of(f.begin(), f.end(), [](const ReplayFrame& x) { return x.controls.handBrake; }));
  EXPECT_TRUE(
      std::any_of(f.begin(), f.end(), [](const ReplayFrame& x) { return x.controls.refresh; }));

  // Settings changed since, and other races run in between: the playback still repeats it, and so
  // does a second playback in the same process.
  GameSettings::setControlType(GameSettings::controlType::LRButtons);
  race(level, "idle", 3);
  for (int i = 0; i < 2; ++i) {
    const ReplayRun played = playReplay(recorded.replay, level);
    ASSERT_TRUE(played.ok) << played.error;
    EXPECT_EQ(played.divergence, "");
    EXPECT_EQ(played.summary.toJson(), recorded.summary.toJson());
    EXPECT_EQ(encodeReplay(played.replayed), encodeReplay(recorded.replay));
  }
  EXPECT_EQ(GameSettings::getControlType(), GameSettings::controlType::LRButtons);
}

TEST_F(RaceRunnerTest, APlaybackThatStopsMatchingItsRecordingSaysWhere) {
  const Level level = trackLevel("checkpoints", 3, 30);
  Replay replay = raceRun(level, script(kBusyDrive)).replay;
  ASSERT_GT(replay.frames.size(), 200u);
  ASSERT_TRUE(replay.frames[200].carRead);
  replay.frames[200].carRead = false;
  const ReplayRun played = playReplay(replay, level);
  ASSERT_TRUE(played.ok) << played.error;
  EXPECT_EQ(played.divergence, "the car read controls in frame 201, where the recording has none");

  replay.header.contentVersion ^= 1;
  EXPECT_EQ(
      playReplay(replay, level).error.rfind("the replay was recorded with other game content", 0),
      0u);
}

TEST_F(RaceRunnerTest, TheReplayDriverDrivesTheRecordedRaceAgain) {
  const Level level = trackLevel("lap", 1, 40);
  const RaceRun recorded = raceRun(level, script("{\"t\":1.2,\"press\":\"GasPedal\"}\n"));
  ASSERT_EQ(recorded.summary.result, "win");
  const auto file = dir_ / "run.vmr";
  std::ofstream(file, std::ios::binary) << encodeReplay(recorded.replay);
  const RaceSummary again = race(level, "replay:" + file.string());
  EXPECT_EQ(again.result, "win");
  EXPECT_EQ(again.checkPointInfo, "1/1");
  EXPECT_NEAR(again.odometer, recorded.summary.odometer, 1.0);

  std::ofstream(file, std::ios::binary) << "not a replay";
  RaceOptions options;
  options.car = "Saleen";
  options.driver = "replay:" + file.string();
  EXPECT_EQ(runRace(options).error, file.string() + ": not a replay file");
}

// Watches the ghost each frame: how far it is from the player's car, and whether it has any part
// that could touch the world.
struct GhostProbe : engine::EngineModule {
  float worst = 0;
  int frames = 0;
  bool solid = false;
  void onPresent() override {
    engine::GameObject* ghost = engine::GameObject::find("Ghost");
    HumanPlayerScript* human = GameManager::instance().session().humanPlayerScript.get();
    if (!ghost || !human) return;
    ++frames;
    const float d = (ghost->transform().position() - human->transform().position()).length();
    worst = std::max(worst, d);
    for (engine::GameObject* part : ghost->hierarchy())
      solid = solid || part->layer() != engine::Layers::find(GhostCar::kLayer) ||
              !part->getComponents<engine::Collider>().empty();
  }
};

TEST_F(RaceRunnerTest, TheGhostOfTheBestRunFollowsItsPathWithinATenthOfAMetre) {
  engine::DataPaths::setDataDir(dir_);
  const Level level = trackLevel("checkpoints", 3, 30);
  const std::string drive = script(kBusyDrive);
  engine::Engine::instance().reset();
  const RaceRun best = raceRun(level, drive);
  ASSERT_EQ(best.summary.result, "win");
  ASSERT_GT(best.replay.poses.size(), 20u);
  // The catalogue's mission the test track stands in for holds the run as its best.
  Replay kept = best.replay;
  kept.header.level = level.id;
  std::string error;
  ASSERT_TRUE(BestRuns::save(kept, error)) << error;

  // The same race again, with the ghost of the first beside it: the car drives the path the ghost
  // was recorded on, so the ghost stays on it as long as it follows the recording.
  GhostProbe probe;
  engine::Engine::instance().reset();
  engine::Engine::instance().addModule(&probe);
  const RaceRun again = raceRun(level, drive);
  engine::Engine::instance().removeModule(&probe);
  EXPECT_EQ(again.summary.toJson(), best.summary.toJson());  // the ghost changed nothing
  EXPECT_GT(probe.frames, 100);
  EXPECT_LT(probe.worst, 0.1f);
  EXPECT_FALSE(probe.solid);

  // Hidden by the option.
  PlayerOptions::setGhostShown(false);
  GhostProbe hidden;
  engine::Engine::instance().addModule(&hidden);
  raceRun(level, drive);
  engine::Engine::instance().removeModule(&hidden);
  EXPECT_EQ(hidden.frames, 0);
  engine::Preferences::deleteKey(PlayerOptions::kGhostKey);
}

TEST_F(RaceRunnerTest, BadChoicesAreOneLineErrors) {
  RaceOptions options;
  options.car = "Trabant";
  EXPECT_EQ(runRace(options).error, "unknown car \"Trabant\"");
  options.car = "Saleen";
  options.level = 9;
  EXPECT_EQ(runRace(options).error, "level 9 does not exist for Saleen (0..5)");
  options.level = 0;
  options.scene = "nowhere";
  EXPECT_EQ(runRace(options).error, "scene \"nowhere\" not found");
  options.scene = "test_track";
  options.driver = "script:" + (dir_ / "missing.ndjson").string();
  EXPECT_NE(runRace(options).error.find("missing.ndjson"), std::string::npos);
}

TEST_F(RaceRunnerTest, SummaryAsJson) {
  RaceSummary s;
  s.car = "Saleen";
  s.result = "win";
  s.events = {"a", "b"};
  const auto j = nlohmann::json::parse(s.toJson());
  for (const char* key :
       {"car", "level", "scene", "gameType", "seed", "result", "stars", "timerTime", "raceSeconds",
        "realSeconds", "odometer", "checkPointInfo", "gameInfo", "events"})
    EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(j["events"], nlohmann::json({"a", "b"}));
  EXPECT_EQ(s.toJson().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace velmorine
