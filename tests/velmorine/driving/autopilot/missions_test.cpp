// Every mission of the catalogue, played headless in its real scene: the autopilot wins each one
// (timed ones inside their limits), and standing still wins nothing (the timed ones are lost when
// their clock runs out). One test per mission so CTest can run them in parallel.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/autopilot/mission_fixture.hpp"

using velmorine::testing::runMission;

namespace {

struct Mission {
  std::string car;
  int level;
};

void PrintTo(const Mission& m, std::ostream* os) { *os << m.car << " level " << m.level; }

std::vector<Mission> allMissions() {
  std::vector<Mission> out;
  for (const char* car : {"Lamborghini", "Audi", "Chevrolet", "Saleen", "Nissan", "Mustang",
                          "Acura", "Aston", "Ferrari"})
    for (int level = 0; level < 6; ++level) out.push_back({car, level});
  return out;
}

std::string nameOf(const ::testing::TestParamInfo<Mission>& info) {
  return info.param.car + "_" + std::to_string(info.param.level);
}

bool timed(const std::string& gameType) { return gameType == "lap" || gameType == "checkpoints"; }

class EveryMission : public ::testing::TestWithParam<Mission> {};

TEST_P(EveryMission, AutopilotWinsWithAtLeastOneStar) {
  const Mission& m = GetParam();
  velmorine::RaceRun run = runMission(m.car, m.level, "autopilot");
  ASSERT_TRUE(run.ok) << run.error;
  const velmorine::RaceSummary& s = run.summary;
  EXPECT_EQ(s.result, "win") << s.toText();
  EXPECT_GE(s.stars, 1);
  EXPECT_LE(s.stars, 3);
  if (timed(s.gameType)) {
    EXPECT_GT(s.timerTime, 0.0f) << "a timed win leaves time on the clock";
  }
  // The win was recorded as a real one: the level's star key holds the stars.
  bool won = false;
  for (const std::string& e : s.events)
    won |= e == "level_win_" + m.car + "_" + std::to_string(m.level);
  EXPECT_TRUE(won);
}

TEST_P(EveryMission, StandingStillWinsNothing) {
  const Mission& m = GetParam();
  velmorine::RaceRun run = runMission(m.car, m.level, "idle", 7, 240);
  ASSERT_TRUE(run.ok) << run.error;
  const velmorine::RaceSummary& s = run.summary;
  EXPECT_NE(s.result, "win") << s.toText();
  if (timed(s.gameType)) {
    EXPECT_EQ(s.result, "loss") << "the clock runs out";
    EXPECT_EQ(s.timerTime, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryMission, ::testing::ValuesIn(allMissions()), nameOf);

// The same seed and driver give the same race twice, to the last metre.
TEST(MissionDeterminism, SameSeedSameRace) {
  for (const Mission& m : {Mission{"Saleen", 0}, Mission{"Lamborghini", 2}, Mission{"Audi", 3}}) {
    velmorine::RaceRun a = runMission(m.car, m.level, "autopilot", 11);
    velmorine::RaceRun b = runMission(m.car, m.level, "autopilot", 11);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.summary.toJson(), b.summary.toJson()) << m.car << " " << m.level;
  }
}

}  // namespace

namespace {

// The online track of "mountains" is woken only in online races: there its manager collects the
// two tagged starts; offline nothing of it takes part.
TEST(MountainsOnlineTrack, StartsOnlyInOnlineRaces) {
  using velmorine::GameManager;
  velmorine::testing::registerSceneComponents();
  for (bool online : {true, false}) {
    engine::Engine::instance().reset();
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    velmorine::testing::restartCatalogue();
    GameManager::instance().gameType =
        online ? GameManager::GameType::ONLINE : GameManager::GameType::NONE;
    if (!online) {
      velmorine::Registry::setSelectedVehicle("Saleen");
      velmorine::Levels::instance().setGroup("Saleen");
      GameManager::instance().setCurrentLevel(2);
    }
    engine::SceneManager::loadScene("mountains");
    engine::GameObject* track = nullptr;
    for (auto& o : engine::Engine::instance().activeScene().objects())
      if (o->name() == "OnlinePositions") track = o.get();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->activeInHierarchy(), online);
    EXPECT_EQ(GameManager::instance().session().racerStartPositions.size(), online ? 2u : 0u);
    engine::Engine::instance().reset();
  }
}

}  // namespace

namespace {

// The free-drive loop of a scene is woken only in free drives, so no mission's track crosses it.
TEST(FreeDriveLoop, OnlyInFreeDrives) {
  using velmorine::GameManager;
  velmorine::testing::registerSceneComponents();
  for (auto type : {GameManager::GameType::SPORT, GameManager::GameType::NONE}) {
    engine::Engine::instance().reset();
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    velmorine::testing::restartCatalogue();
    GameManager::instance().gameType = type;
    velmorine::Registry::setSelectedVehicle("Saleen");
    velmorine::Levels::instance().setGroup("Saleen");
    GameManager::instance().setCurrentLevel(3);
    engine::SceneManager::loadScene("mountains");
    engine::GameObject* loop = nullptr;
    for (auto& o : engine::Engine::instance().activeScene().objects())
      if (o->name() == "Scene Loop") loop = o.get();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->activeInHierarchy(), type == GameManager::GameType::SPORT);
    engine::Engine::instance().reset();
  }
}

}  // namespace

namespace {

// A race scene holds every car's level group; a load builds the selected car's alone, and the
// rest of the scene whatever the car.
TEST(RaceSceneLoad, BuildsOnlyTheSelectedCarsLevels) {
  using velmorine::GameManager;
  velmorine::testing::registerSceneComponents();
  for (const char* car : {"Saleen", "Acura"}) {
    engine::Engine::instance().reset();
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    velmorine::testing::restartCatalogue();
    velmorine::Registry::setSelectedVehicle(car);
    velmorine::Levels::instance().setGroup(car);
    GameManager::instance().setCurrentLevel(1);
    engine::SceneManager::loadScene("mountains");
    std::vector<std::string> groups;
    bool online = false;
    for (auto& o : engine::Engine::instance().activeScene().objects()) {
      if (!o->transform().parent() && o->name().starts_with("Levels")) groups.push_back(o->name());
      online = online || o->name() == "OnlineRace";
    }
    EXPECT_EQ(groups, std::vector<std::string>{std::string("Levels") + car});
    EXPECT_TRUE(online);
    engine::Engine::instance().reset();
  }
}

}  // namespace
