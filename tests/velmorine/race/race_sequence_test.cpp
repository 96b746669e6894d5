// A scripted run of the game's progress over three program starts, on the SQLite store: missions
// won, lost, retried and moved on from, with the clock running in headless frames. The events,
// stars, totals, unlock message and rating prompts are checked exactly, and the progress must
// survive each restart of the process.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/race/race_fixture.hpp"
#include "velmorine/race/timer_script.hpp"

namespace velmorine {
namespace {

using Strings = std::vector<std::string>;

class RaceSequenceTest : public testing::RaceFixture {
 protected:
  void SetUp() override {
    RaceFixture::SetUp();
    char pattern[] = "/tmp/velmorine_progress_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    openStore();
    RateUsUtil::setPresenter([this] {
      ++ratingPrompts;
      if (ratingPrompts == 2) RateUsUtil::setRatingDone();  // the player taps "Rate"
    });
  }
  void TearDown() override {
    engine::Preferences::install(nullptr);
    RaceFixture::TearDown();
    std::filesystem::remove_all(dir_);
  }

  void openStore() {
    auto store = engine::SqlitePreferenceStore::open(dir_ / "prefs.db");
    ASSERT_NE(store, nullptr);
    engine::Preferences::install(std::move(store));
  }

  // Everything in memory is lost; only the store's file remains.
  void restartProcess() {
    engine::Preferences::install(nullptr);  // closes the database
    testing::restartCatalogue();
    engine::Engine::instance().reset();
    engine::Analytics::clearCaptured();
    openStore();
    SoundsFixtureRebuild();
  }

  // The race scene replaces the previous one: the controller wakes the game and the display
  // carries the clock.
  void loadRaceScene() {
    if (engine::GameObject* previous = display_.get()) {
      engine::GameObject::destroy(previous);
      engine::Engine::instance().runFrame();
    }
    game().awakeGame();
    display_ = engine::GameObject::create("Timer");
    display_->addComponent<TimerScript>();
  }

  void playMission(std::string_view car, int index) {
    Registry::setSelectedVehicle(car);
    Levels::instance().setGroup(car);
    game().gameType = GameManager::GameType::NONE;
    game().setCurrentLevel(index);
    loadRaceScene();
  }

  // Drives a lap of `seconds`: two security points on the way, then the finish line.
  void driveLap(double seconds) {
    advanceGameTime(seconds / 2);
    game().enterPositionEvent("securitypoint");
    advanceGameTime(seconds / 2);
    game().enterPositionEvent("securitypoint");
    game().enterPositionEvent("finish");
  }

  // A checkpoint adds its bonus to the clock, then reports.
  void passCheckpoint(double afterSeconds) {
    advanceGameTime(afterSeconds);
    game().session().timerTime += game().getCurrentLevel().checkPointTimeToAdd;
    game().enterPositionEvent("checkpoint");
  }

  void SoundsFixtureRebuild() {
    engine::GameObject* object = engine::GameObject::create("SoundEffects");
    object->addComponent<engine::AudioSource>();
    auto& player = object->addComponent<SoundEffects>();
    player.winSound = &winClip;
    player.deathSound = &deathClip;
    player.checkPointSound = &checkClip;
  }

  int stars(std::string_view car, int id) { return PlayerModel::instance().getLevelStars(car, id); }
  int total() { return PlayerModel::instance().getTotalStars(); }

  std::filesystem::path dir_;
  engine::Ref<engine::GameObject> display_;
};

TEST_F(RaceSequenceTest, ProgressOfThreeRunsIsRecordedAndSurvivesRestarts) {
  // ---- first run: a fresh install ----
  PlayerModel::instance();   // the menu reads the stars first
  playMission("Saleen", 0);  // 7 checkpoints, 70 s, 40 s each
  for (int i = 0; i < 7; ++i) passCheckpoint(8);
  EXPECT_TRUE(game().session().isWin);
  EXPECT_EQ(stars("Saleen", 0), 3);
  EXPECT_EQ(total(), 3);

  ASSERT_EQ(game().getNextLevelName(), "Saleen - Level 2");
  game().setToNextLevel();
  loadRaceScene();  // "2 - Lap": 2 laps, 120 s, 120 s a lap, 3 stars from 30 s left
  driveLap(60);
  EXPECT_EQ(game().session().checkPointInfo, "1/2");
  driveLap(165);  // 15 s left: 1 star
  EXPECT_TRUE(game().session().isWin);
  EXPECT_EQ(stars("Saleen", 1), 1);
  EXPECT_EQ(total(), 4);

  loadRaceScene();  // retry
  driveLap(50);
  driveLap(168);  // 22 s left: 2 stars
  EXPECT_EQ(stars("Saleen", 1), 2);
  EXPECT_EQ(total(), 5);
  EXPECT_EQ(ratingPrompts, 0);

  loadRaceScene();  // retry
  driveLap(40);
  driveLap(40);  // 160 s left: 3 stars, total 6
  EXPECT_EQ(total(), 6);
  EXPECT_EQ(ratingPrompts, 1);

  game().setToNextLevel();
  loadRaceScene();  // "3 - Lap": 155 s
  driveLap(100);
  advanceGameTime(250);  // 205 s left after the lap, then the clock runs out
  EXPECT_TRUE(game().session().isGameFinished);
  EXPECT_FALSE(game().session().isWin);

  EXPECT_EQ(engine::Analytics::captured(),
            (Strings{"car_start_Saleen", "level_start_Saleen_0", "level_win_Saleen_0",
                     "car_start_Saleen", "level_start_Saleen_1", "level_win_Saleen_1",
                     "car_start_Saleen", "level_start_Saleen_1", "level_win_Saleen_1",
                     "car_start_Saleen", "level_start_Saleen_1", "level_win_Saleen_1",
                     "car_start_Saleen", "level_start_Saleen_2", "level_death_Saleen_2"}));
  Strings expectedSounds(7, "check");
  for (Strings race : {Strings{"check", "check", "win"}, Strings{"check", "check", "win"},
                       Strings{"check", "check", "win"}, Strings{"check", "death"}})
    expectedSounds.insert(expectedSounds.end(), race.begin(), race.end());
  expectedSounds.insert(expectedSounds.begin() + 7, "win");
  EXPECT_EQ(sounds.played(), expectedSounds);

  // ---- second run: the jump missions ----
  restartProcess();
  EXPECT_EQ(Registry::getSelectedVehicle(), "Saleen");
  EXPECT_EQ(stars("Saleen", 0), 3);
  EXPECT_EQ(stars("Saleen", 1), 3);
  EXPECT_EQ(stars("Saleen", 2), 0);
  EXPECT_EQ(total(), 6);
  EXPECT_EQ(engine::Preferences::getString("ControlType"), "LRButtons");  // first run only

  struct Jump {
    const char* car;
    int id;
  };
  const Jump jumps[] = {{"Lamborghini", 3}, {"Audi", 3},    {"Chevrolet", 3}, {"Nissan", 2},
                        {"Nissan", 4},      {"Mustang", 4}, {"Acura", 5},     {"Aston", 3}};
  Strings expectedEvents;
  for (const Jump& j : jumps) {
    playMission(j.car, j.id);
    advanceGameTime(30);
    game().enterPositionEvent("finish");
    const std::string suffix = std::string(j.car) + "_" + std::to_string(j.id);
    for (const std::string& e :
         {"car_start_" + std::string(j.car), "level_start_" + suffix, "level_win_" + suffix})
      expectedEvents.push_back(e);
    EXPECT_EQ(game().session().gameInfo,
              std::string(j.car) == "Aston" ? "Car Uncocked: Chevrolet\n" : "")
        << j.car;
  }
  EXPECT_EQ(total(), 30);
  EXPECT_EQ(ratingPrompts, 2);  // the first jump prompted; the player rated then

  playMission("Lamborghini", 3);  // already 3 stars
  game().enterPositionEvent("finish");
  for (const char* e :
       {"car_start_Lamborghini", "level_start_Lamborghini_3", "level_win_Lamborghini_3"})
    expectedEvents.push_back(e);
  EXPECT_EQ(total(), 30);
  EXPECT_EQ(game().session().gameInfo, "");
  EXPECT_EQ(engine::Analytics::captured(), expectedEvents);

  // ---- third run: nothing was lost ----
  restartProcess();
  int sum = 0;
  for (const auto& [key, value] : engine::Preferences::store().all())
    if (key.rfind("level_stars_", 0) == 0) sum += std::get<int>(value);
  EXPECT_EQ(sum, 30);
  EXPECT_EQ(total(), 30);
  EXPECT_EQ(stars("Aston", 3), 3);
  EXPECT_EQ(stars("Saleen", 1), 3);
  EXPECT_TRUE(RateUsUtil::isRatingDone());
  EXPECT_EQ(Registry::getSelectedVehicle(), "Lamborghini");  // the car last played
  EXPECT_EQ(engine::Preferences::getInt("Level"), 1);
}

}  // namespace
}  // namespace velmorine
