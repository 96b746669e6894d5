/*
 * Drives the race manager through whole races and checks what it leaves behind. A test picks a car
 * and a mode or mission, which ends in awakeGame, then reports a win or a loss and reads the
 * results from the session, the captured analytics events, the player model's stars and the stored
 * preferences. Those last three outlive a single race, so tests that run several races clear them
 * or restart the catalogue between passes. Three store doubles and helpers cover saving: a process
 * killed during a write, a full disk, and a sum of the stored stars to compare with the total.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/lap_type.hpp"
#include "velmorine/race/race_fixture.hpp"

namespace velmorine {

namespace {

using GameManagerTest = testing::RaceFixture;
using Events = std::vector<std::string>;
using GameType = GameManager::GameType;

// Gives a reference to the engine's own list, so each call sees the events sent so far. Tests that
// compare the whole list call clearCaptured first to drop the events of their setup.
const Events& events() { return engine::Analytics::captured(); }

// The flags, the information line and the time scale are all set to wrong values first, so each
// later check proves that awakeGame reset them and not that they were already right.
TEST_F(GameManagerTest, AwakeWithNoCarInMemorySelectsTheDefaultCarAndResetsTheRace) {
  engine::Preferences::setString("M_SelectedCarName", "Audi");  // not consulted by awakeGame
  GameManager& gm = game();
  gm.gameType = GameType::SPORT;
  gm.session().isGameFinished = gm.session().isWin = gm.session().isGameStarted = true;
  gm.session().gameInfo = "old";
  engine::Time::setTimeScale(0);
  gm.awakeGame();

  // Both the order and the absence of further events are checked. The 7 is the id of the level
  // made for the mode, as opposed to a mission's id.
  EXPECT_EQ(events(), (Events{"car_start_Saleen", "level_start_Saleen_7"}));
  EXPECT_EQ(engine::Preferences::getString("M_SelectedCarName"), "Saleen");
  EXPECT_EQ(engine::Time::targetFrameRate(), 47);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(gm.session().isGameFinished || gm.session().isWin || gm.session().isGameStarted);
  EXPECT_EQ(gm.session().gameInfo, "");
  EXPECT_EQ(gm.getCurrentLevel().name, "Sport");
}

// Each row names a mode and the level awakeGame must build for it. The progress text follows the
// needed count: 2 gives "0/2", while 0 gives an empty line and not "0/0".
TEST_F(GameManagerTest, LevelsMadeByGameTypeWhenNoneIsCurrent) {
  struct Case {
    GameType type;
    const char* name;
    const char* gameType;
    const char* scene;
    int needed;
    const char* progress;
  };
  const Case cases[] = {
      {GameType::ONLINE, "Online Race", "online", "desert", 2, "0/2"},
      {GameType::CITY, "City", "free", "city", 0, ""},
      {GameType::SPORT, "Sport", "free", "desert", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row's awakeGame left a level current, and a current level is kept, so without
    // this reset the later rows would see the first row's level.
    game().currentLevel.reset();
    game().gameType = c.type;
    game().awakeGame();
    const Level& level = game().getCurrentLevel();
    EXPECT_EQ(level.id, 7);
    EXPECT_EQ(level.name, c.name);
    EXPECT_EQ(level.gameType, c.gameType);
    EXPECT_EQ(level.scene, c.scene);
    EXPECT_EQ(level.neededCheckpointsCount, c.needed);
    EXPECT_EQ(level.gameTimeLimit, 0);
    EXPECT_EQ(game().session().checkPointInfo, c.progress);
  }
}

TEST_F(GameManagerTest, MissionFallBackPlaysTheSelectedCarsFirstLevelAndLogsIt) {
  // Two modes times two car choices make four passes, and all must end in level 0 of the car in
  // use.
  for (GameType type : {GameType::NONE, GameType::LEVEL}) {
    for (const char* car : {"Audi", ""}) {  // "" : nothing held, so the default car
      SCOPED_TRACE(std::string(car) + (type == GameType::NONE ? " NONE" : " LEVEL"));
      game().currentLevel.reset();
      // Drops the car selected by the previous pass. The "" pass selects nothing itself and
      // depends on this to reach the default car.
      testing::restartCatalogue();
      if (*car) Registry::setSelectedVehicle(car);
      game().gameType = type;
      // Made anew in each pass, so the count of 1 below covers this pass alone.
      engine::LogCapture log;
      game().awakeGame();
      const std::string expectedCar = *car ? car : "Saleen";
      const Level& level = game().getCurrentLevel();
      EXPECT_EQ(level.id, 0);
      EXPECT_EQ(level.name, expectedCar == "Audi" ? "1 - Lap" : "1 - Checkpoints");
      EXPECT_FLOAT_EQ(game().session().timerTime, expectedCar == "Audi" ? 90 : 70);
      EXPECT_EQ(game().session().checkPointInfo, expectedCar == "Audi" ? "0/2" : "0/7");
      EXPECT_EQ(log.count("falling back to " + expectedCar + " level 0"), 1);
      EXPECT_EQ(events().back(), "level_start_" + expectedCar + "_0");
      // The catalogue follows, so the next-level caption stays in the same group.
      EXPECT_EQ(game().getNextLevelName(), expectedCar + " - Level 2");
      engine::Analytics::clearCaptured();
    }
  }
}

TEST_F(GameManagerTest, UnknownModeWordKeepsThePreviousModeAndStillStartsTheLevel) {
  GameManager& gm = game();
  // The third argument is the mode word. "drift" matches no mode, so awakeGame finds no handler to
  // create for this level.
  Level drift(2, "Drift", "drift", "city");
  Registry::setSelectedVehicle("Audi");
  gm.gameType = GameType::NONE;
  gm.setCurrentLevel(drift);
  gm.awakeGame();  // first race: no mode at all
  EXPECT_EQ(GameManager::instance().session().gameTypeHandler, nullptr);
  // With a null handler these three events must be absorbed: they neither crash nor finish the
  // race.
  gm.enterPositionEvent("finish");
  gm.registerCheckpoint();
  gm.timerFinished();
  EXPECT_FALSE(gm.session().isGameFinished);
  gm.doWinAction();  // the base contract's 3 stars
  EXPECT_EQ(PlayerModel::instance().getLevelStars("Audi", 2), 3);

  startMission("Audi", 0);  // a lap level
  // Kept as a bare address because the session owns the handler. Comparing it after the second
  // awakeGame shows that the very same object stayed, not merely another lap handler.
  AbstractType* lapMode = GameManager::instance().session().gameTypeHandler.get();
  ASSERT_NE(dynamic_cast<LapType*>(lapMode), nullptr);
  engine::Analytics::clearCaptured();
  gm.setCurrentLevel(drift);
  gm.awakeGame();
  EXPECT_EQ(GameManager::instance().session().gameTypeHandler.get(), lapMode);
  EXPECT_EQ(events(), (Events{"car_start_Audi", "level_start_Audi_2"}));
}

// A second loss is absorbed once the game is finished, but only a win closes the result for good:
// a win after a loss still counts, and a loss after a win does not.
TEST_F(GameManagerTest, ResultGuardsAbsorbRepeatsButALossCanBecomeAWin) {
  startMission("Saleen", 3);  // race, g = 150
  GameManager& gm = game();
  engine::Analytics::clearCaptured();
  gm.doDeathAction("WATER CRASH");
  gm.doDeathAction("WATER CRASH");
  EXPECT_EQ(events(), (Events{"level_death_Saleen_3"}));
  EXPECT_FALSE(gm.session().isWin);

  gm.doWinAction();  // after the loss
  gm.doWinAction();
  gm.doDeathAction("WRECK");
  EXPECT_EQ(events(), (Events{"level_death_Saleen_3", "level_win_Saleen_3"}));
  // One sound per accepted result; the three absorbed calls must be silent too.
  EXPECT_EQ(sounds.played(), (Events{"death", "win"}));
  EXPECT_TRUE(gm.session().isGameFinished && gm.session().isWin);
  EXPECT_EQ(PlayerModel::instance().getLevelStars("Saleen", 3), 3);
}

TEST_F(GameManagerTest, StarsOnlyRiseAndTheTotalFollowsTheDifference) {
  PlayerModel& model = PlayerModel::instance();
  model.setLevelStars("Saleen", 0, 1);
  model.setLevelStars("Saleen", 1, 3);
  // Deliberately not the sum of the level stars, which is 1 + 3 = 4. A total rebuilt from the
  // levels would differ from one moved by the difference: 10 + (3 - 1) = 12.
  model.setTotalStars(10);

  startMission("Saleen", 1);
  game().doWinAction();  // already 3 stars: nothing stored, no prompt
  EXPECT_EQ(model.getTotalStars(), 10);
  EXPECT_EQ(ratingPrompts, 0);

  startMission("Saleen", 0);
  game().session().timerTime = 30;  // 3 stars
  game().doWinAction();
  EXPECT_EQ(model.getLevelStars("Saleen", 0), 3);
  EXPECT_EQ(model.getTotalStars(), 12);
  EXPECT_EQ(ratingPrompts, 1);
}

// Forwards to a real store; once armed, the process dies right after the first write it is
// handed has reached the file (as a kill or a crash at that moment would have it).
class DyingStore final : public engine::PreferenceStore {
 public:
  explicit DyingStore(std::unique_ptr<engine::PreferenceStore> inner) : inner_(std::move(inner)) {}
  // Stays false during setup, so that the catalogue's and the model's first writes pass through
  // and the kill lands on the win's own write.
  bool armed = false;
  std::optional<engine::PreferenceValue> get(std::string_view key) const override {
    return inner_->get(key);
  }
  std::vector<std::pair<std::string, engine::PreferenceValue>> all() const override {
    return inner_->all();
  }
  // The flush must come before the signal, since the inner store may still hold the batch as
  // pending. SIGKILL cannot be caught and runs no destructors, so nothing after this batch can
  // reach the file.
  engine::PendingWrite submit(std::vector<engine::PreferenceChange> changes) override {
    engine::PendingWrite w = inner_->submit(std::move(changes));
    inner_->flush();
    if (armed) raise(SIGKILL);
    return w;
  }
  bool flush() override { return inner_->flush(); }
  engine::PreferenceStats stats() const override { return inner_->stats(); }
  std::string lastError() const override { return inner_->lastError(); }

 private:
  std::unique_ptr<engine::PreferenceStore> inner_;
};

// Reads the store directly instead of asking the player model, which makes it an independent check
// on the total. Only keys that begin with "level_stars_" count, so "total_stars" is left out;
// std::get throws if such a key holds anything but an int.
int storedStarsSum() {
  int sum = 0;
  for (const auto& [key, value] : engine::Preferences::store().all())
    if (key.rfind("level_stars_", 0) == 0) sum += std::get<int>(value);
  return sum;
}

// The process dies just after the first store write of a win. Whatever it left, the next run
// never counts the same stars twice: the total always equals the sum of the level stars.
TEST_F(GameManagerTest, AWinKilledMidWayNeverCountsItsStarsTwice) {
  // The process id keeps test processes running at the same time off each other's file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("velmorine-win-kill-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(file);
  // The database is opened only after the fork, by the child first and by the parent once the
  // child is dead, because an SQLite connection must not be carried across a fork.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto store = std::make_unique<DyingStore>(engine::SqlitePreferenceStore::open(file));
    // Taken before the move. The object stays at the same address when the preferences take
    // ownership, so the pointer can still arm it later.
    DyingStore* dying = store.get();
    engine::Preferences::install(std::move(store));
    testing::restartCatalogue();
    startMission("Audi", 3);  // jump: 3 stars
    PlayerModel::instance();  // the first run's defaults are written before the win
    dying->armed = true;
    game().doWinAction();
    // If the kill never came, this normal exit would make the parent's WIFSIGNALED check fail.
    // _exit also keeps the child from running the rest of the test program.
    _exit(0);  // not reached: the first write ends the process
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  engine::Preferences::install(engine::SqlitePreferenceStore::open(file));
  testing::restartCatalogue();
  // The kill may have left the stars stored or not, so no fixed number is expected here, only that
  // the total and the level stars agree.
  EXPECT_EQ(PlayerModel::instance().getTotalStars(), storedStarsSum());
  startMission("Audi", 3);  // the same win again, in the next run
  game().doWinAction();
  // The win hands its write to the store and goes on, so the result is awaited before the store is
  // read.
  EXPECT_TRUE(game().session().progressWrite.wait());
  EXPECT_EQ(PlayerModel::instance().getLevelStars("Audi", 3), 3);
  EXPECT_EQ(PlayerModel::instance().getTotalStars(), 3);
  EXPECT_EQ(storedStarsSum(), 3);
  // Releases the SQLite store before its file and the write-ahead log's side files are removed.
  engine::Preferences::install(nullptr);
  std::filesystem::remove(file);
  for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(file.string() + side);
}

// A total forced out of range (by hand, by an old bug) is written back within 0..162 by the next
// win, which adds only its own difference.
TEST_F(GameManagerTest, AForcedTotalIsBroughtBackIntoRangeByTheNextWin) {
  struct Case {
    int forced;
    int after;  // a 3-star win of a level that held none
  };
  // The old total is brought into range before the 3 stars are added, and the sum is capped again:
  // -7 counts as 0 and gives 3, not -4; 162 + 3 stays 162; 40 + 3 is a plain 43.
  for (Case c : {Case{500, 162}, Case{162, 162}, Case{-7, 3}, Case{40, 43}}) {
    SCOPED_TRACE(c.forced);
    engine::Preferences::deleteAll();
    engine::Preferences::setInt("total_stars", c.forced);
    startMission("Nissan", 2);  // jump: 3 stars
    game().doWinAction();
    // The default of -1 tells a key that was never written from a stored number.
    EXPECT_EQ(engine::Preferences::getInt("total_stars", -1), c.after);
    EXPECT_EQ(engine::Preferences::getInt("level_stars_Nissan_2", -1), 3);
  }
}

// Reads from memory; every write fails as on a full disk.
class FullStore final : public engine::PreferenceStore {
 public:
  std::optional<engine::PreferenceValue> get(std::string_view key) const override {
    return memory_.get(key);
  }
  std::vector<std::pair<std::string, engine::PreferenceValue>> all() const override {
    return memory_.all();
  }
  // Drops the changes without touching memory_, so later reads do not see them. It counts batches,
  // not single changes.
  engine::PendingWrite submit(std::vector<engine::PreferenceChange>) override {
    ++failed_;
    return engine::PendingWrite::failed("database or disk is full");
  }
  bool flush() override { return failed_ == 0; }
  engine::PreferenceStats stats() const override { return {0, 0, failed_}; }
  std::string lastError() const override { return "database or disk is full"; }

 private:
  // Nothing writes to it, so reads find no stored value.
  engine::MemoryPreferenceStore memory_;
  std::uint64_t failed_ = 0;
};

// A win whose stars cannot be saved tells the player in the information line (kept there even
// when the popup rewrites the line) and logs it once.
TEST_F(GameManagerTest, AWinThatCannotBeSavedSaysSo) {
  startMission("Audi", 3);
  // Installed after the mission has started, so the win's write is the one under test.
  engine::Preferences::install(std::make_unique<FullStore>());
  engine::LogCapture log;
  game().doWinAction();
  EXPECT_FALSE(game().reportProgressSave());
  EXPECT_EQ(game().session().gameInfo, std::string(GameManager::kProgressNotSavedText) + "\n");
  game().session().gameInfo = "Get more stars to unlock next level";  // the popup's own line
  EXPECT_FALSE(game().reportProgressSave());
  EXPECT_NE(game().session().gameInfo.find(GameManager::kProgressNotSavedText), std::string::npos);
  // The first and the last occurrence coincide, so the text is in the line exactly once although
  // it was reported twice.
  EXPECT_EQ(game().session().gameInfo.find(GameManager::kProgressNotSavedText),
            game().session().gameInfo.rfind(GameManager::kProgressNotSavedText));
  EXPECT_EQ(log.count("progress could not be saved: database or disk is full"), 1);

  startMission("Audi", 4);  // the next race starts with a clean slate
  // The failing store is still installed, yet the report is good: the failure belongs to the race
  // whose win was lost, and this race has saved nothing so far.
  EXPECT_TRUE(game().reportProgressSave());
  EXPECT_EQ(game().session().gameInfo, "");
}

TEST_F(GameManagerTest, AWinThatCrossesAThresholdAnnouncesTheCar) {
  // Three below 30, so the win's 3 stars reach the total at which the Chevrolet opens.
  PlayerModel::instance().setTotalStars(27);
  startMission("Audi", 3);  // jump: 3 stars
  game().doWinAction();
  EXPECT_EQ(PlayerModel::instance().getTotalStars(), 30);
  EXPECT_EQ(game().session().gameInfo, "Car Uncocked: Chevrolet\n");

  startMission("Lamborghini", 3);  // 30 -> 33 unlocks nothing
  game().doWinAction();
  EXPECT_EQ(game().session().gameInfo, "");
}

// The prompt needs three things at once: stars that rose, a new total of at least 6, and no rating
// given before. The rows break them one at a time, apart from the second, which meets all three at
// exactly 6.
TEST_F(GameManagerTest, RatingPromptNeedsAnImprovementToSixStarsOrAnOnlineWin) {
  struct Case {
    int totalBefore;
    int levelBefore;
    bool rated;
    bool prompted;
  };
  const Case cases[] = {
      {2, 0, false, false},   // 2 -> 5
      {5, 2, false, true},    // 2 -> 3 stars brings 5 -> 6
      {10, 3, false, false},  // no improvement
      {3, 0, true, false},    // already rated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.totalBefore);
    engine::Preferences::deleteAll();
    if (c.rated) RateUsUtil::setRatingDone();
    PlayerModel::instance().setTotalStars(c.totalBefore);
    PlayerModel::instance().setLevelStars("Nissan", 2, c.levelBefore);
    ratingPrompts = 0;
    startMission("Nissan", 2);  // jump: 3 stars
    game().doWinAction();
    EXPECT_EQ(ratingPrompts, c.prompted ? 1 : 0);
  }

  // The last row marked the rating as done. Clearing that lets the online win prompt, and it also
  // brings the total to 0 for the check below.
  engine::Preferences::deleteAll();
  ratingPrompts = 0;
  Registry::setSelectedVehicle("Audi");
  game().gameType = GameType::ONLINE;
  // Without this the Nissan mission would stay current and the win would be recorded as a
  // mission's.
  game().currentLevel.reset();
  game().awakeGame();
  engine::Analytics::clearCaptured();
  game().doWinAction();
  EXPECT_EQ(events(), (Events{"online_win_Audi"}));
  EXPECT_EQ(ratingPrompts, 1);
  EXPECT_EQ(PlayerModel::instance().getTotalStars(), 0);  // online wins record no stars
  game().doDeathAction("other player");
  EXPECT_EQ(events(), (Events{"online_win_Audi"}));
}

TEST_F(GameManagerTest, NextLevelCaptionAndMove) {
  // Ids count from 0 and captions from 1, so level id 1 is followed by id 2, shown as "Level 3".
  startMission("Saleen", 1);
  EXPECT_EQ(game().getNextLevelName(), "Saleen - Level 3");
  startMission("Saleen", 4);
  EXPECT_EQ(game().getNextLevelName(), "Saleen - Level 6");
  game().setToNextLevel();
  EXPECT_EQ(game().getCurrentLevel().id, 5);

  // The current level is now id 5, the car's last, so the next one belongs to another car and
  // depends on the total. One star short gives an empty caption.
  PlayerModel::instance().setTotalStars(55);
  EXPECT_EQ(game().getNextLevelName(), "");  // Nissan needs 56
  PlayerModel::instance().setTotalStars(56);
  EXPECT_EQ(game().getNextLevelName(), "Nissan - Level 1");
  game().setToNextLevel();
  EXPECT_EQ(Registry::getSelectedVehicle(), "Nissan");
  EXPECT_EQ(engine::Preferences::getString("M_SelectedCarName"), "Nissan");
  EXPECT_EQ(game().getCurrentLevel().name, "1 - Checkpoints");
  EXPECT_FLOAT_EQ(game().getCurrentLevel().gameTimeLimit, 25);  // Nissan's, not Saleen's

  // Every star is held, so the empty caption comes from there being no car after the Ferrari, not
  // from a lock. Moving on must then leave the car and the level as they were.
  PlayerModel::instance().setTotalStars(162);
  startMission("Ferrari", 5);
  EXPECT_EQ(game().getNextLevelName(), "");
  game().setToNextLevel();
  EXPECT_EQ(Registry::getSelectedVehicle(), "Ferrari");
  EXPECT_EQ(game().getCurrentLevel().name, "6 - Checkpoints");
}

TEST_F(GameManagerTest, TimeTrackingFollowsTheLevelsNumbers) {
  startMission("Lamborghini", 1);  // lap
  EXPECT_TRUE(game().isTimeTrackerNeeded());
  startMission("Lamborghini", 2);  // race: good-finish time only
  EXPECT_TRUE(game().isTimeTrackerNeeded());
  startMission("Lamborghini", 3);  // jump
  EXPECT_FALSE(game().isTimeTrackerNeeded());
}

TEST_F(GameManagerTest, RandomSceneNamesFollowTheirShares) {
  game().gameType = GameType::ONLINE;
  EXPECT_EQ(GameManager::getRandomSceneName(), "mountains");

  game().gameType = GameType::SPORT;
  // A fixed seed makes the draws the same in each run. With 20000 draws the standard deviation of
  // a share is about 0.0034, so the tolerance of 0.015 is more than four of them.
  engine::Random::seed(7);
  std::map<std::string, int> counts;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) counts[GameManager::getRandomSceneName()]++;
  // Checked before the lookups below, because operator[] would add a missing scene to the map and
  // hide its absence.
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_NEAR(counts["mountains"] / double(kDraws), 0.32, 0.015);
  EXPECT_NEAR(counts["desert"] / double(kDraws), 0.31, 0.015);
  EXPECT_NEAR(counts["winter"] / double(kDraws), 0.37, 0.015);
}

TEST_F(GameManagerTest, ChallengeStartNotesTheReleaseTime) {
  game().awakeGame();
  // Lets game time move on after awakeGame, so the release time can be strictly later than the
  // start time.
  engine::Engine::instance().runFrames(3);
  EXPECT_FALSE(game().session().isGameStarted);
  game().challengeStarted();
  EXPECT_TRUE(game().session().isGameStarted);
  EXPECT_GT(game().session().releaseTime, game().session().gameStartTime);
}

// The race belongs to its scene and the choice of race to the game: a new scene starts a fresh
// session while the choice stays; a reset engine starts a fresh game.
TEST_F(GameManagerTest, EachSceneHasItsOwnRaceAndAResetEngineAFreshGame) {
  // Differs from ONLINE, the value a fresh game holds, so the checks can tell a choice that was
  // kept from one that was reset.
  game().gameType = GameType::NONE;
  game().awakeGame();
  game().session().gameInfo = "from the last race";
  game().session().fullyDamaged = true;
  // Makes sure there is a handler to lose; otherwise the null check after the scene change would
  // prove nothing.
  ASSERT_NE(game().session().gameTypeHandler, nullptr);
  {
    engine::LogCapture log;  // no such scene file: an empty scene
    engine::Engine::instance().loadSceneNow("next");
  }
  EXPECT_EQ(game().session().gameInfo, "");
  EXPECT_FALSE(game().session().fullyDamaged);
  EXPECT_EQ(game().session().gameTypeHandler, nullptr);
  EXPECT_EQ(game().gameType, GameType::NONE);

  engine::Engine::instance().reset();
  EXPECT_EQ(game().gameType, GameType::ONLINE);
  EXPECT_FALSE(game().currentLevel.has_value());
}

}  // namespace
}  // namespace velmorine
