/*
 * Runs a race from level choice to result. awakeGame resets the active scene's session and gives
 * it a mode object; race events then go to that mode, and settle turns its verdict into a win, a
 * loss or nothing. The manager lives in the persistent scene, so the game type and the chosen
 * level outlast a scene change, while clock, flags and texts belong to the session. A win also
 * records stars, and reportProgressSave later tells whether that write failed.
 */
#include "velmorine/race/game_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/race/check_points_type.hpp"
#include "velmorine/race/free_type.hpp"
#include "velmorine/race/jump_type.hpp"
#include "velmorine/race/lap_type.hpp"
#include "velmorine/race/online_race_controller.hpp"
#include "velmorine/race/online_type.hpp"
#include "velmorine/race/race_sounds.hpp"
#include "velmorine/race/racing_type.hpp"
#include "velmorine/services/native_controller.hpp"
#include "velmorine/services/rate_us_util.hpp"

namespace velmorine {
namespace {

constexpr int kRaceFrameRate = 47;
constexpr int kStarsForRatingPrompt = 6;

// The match is exact, case included. Null for an unknown word makes awakeGame leave the session's
// handler as it is.
std::unique_ptr<AbstractType> makeMode(std::string_view word) {
  if (word == "lap") return std::make_unique<LapType>();
  if (word == "racing") return std::make_unique<RacingType>();
  if (word == "checkpoints") return std::make_unique<CheckPointsType>();
  if (word == "jump") return std::make_unique<JumpType>();
  if (word == "free") return std::make_unique<FreeType>();
  if (word == "online") return std::make_unique<OnlineType>();
  return nullptr;
}

const char* typeName(GameManager::GameType type) {
  switch (type) {
    case GameManager::GameType::ONLINE: return "ONLINE";
    case GameManager::GameType::SPORT: return "SPORT";
    case GameManager::GameType::CITY: return "CITY";
    case GameManager::GameType::LEVEL: return "LEVEL";
    case GameManager::GameType::NONE: return "NONE";
  }
  return "?";
}

}  // namespace

// Created on first use and owned by the persistent scene, so later calls find the same object.
GameManager& GameManager::instance() {
  engine::Scene& scene = engine::Engine::instance().persistentScene();
  if (GameManager* game = scene.service<GameManager>()) return *game;
  return scene.emplaceService<GameManager>();
}

// Looked up on each call from the active scene, so a reference taken before a scene change must
// not be used after it.
RaceSession& GameManager::session() const {
  return RaceSession::of(engine::Engine::instance().activeScene());
}

void GameManager::awakeGame() {
  engine::Time::setTargetFrameRate(kRaceFrameRate);
  NativeController::trackEvent("car_start_" + Registry::getSelectedVehicleOrSetDefault(defaultCar));
  engine::Time::setTimeScale(1);
  RaceSession& race = session();
  // The level goes in first because the clock and the mode below are taken from it.
  race.level = getCurrentLevel();
  race.isGameFinished = false;
  race.isWin = false;
  race.isGameStarted = false;
  race.fullyDamaged = false;
  race.car = {};
  race.checkPointInfo.clear();
  race.gameInfo.clear();
  race.lossReason.clear();
  race.progressWrite = {};
  race.progressFailureLogged = false;
  race.timerTime = race.level.gameTimeLimit;
  race.gameStartTime = engine::Time::time();
  // Equals the start time until challengeStarted moves it: a race set up at 12 s and released at
  // 15 s keeps 12 as its start and 15 as its release.
  race.releaseTime = race.gameStartTime;
  race.splits.clear();
  // An unknown word leaves the scene's race without a mode object (or keeps the one of a race
  // already run in this scene).
  if (auto mode = makeMode(race.level.gameType)) {
    race.gameTypeHandler = std::move(mode);
    // Runs after the resets above, so progress text that a mode writes here is not cleared again.
    race.gameTypeHandler->gameStart(race);
  }
  NativeController::trackEvent("level_start_" + levelEventSuffix());
}

void GameManager::challengeStarted() {
  RaceSession& race = session();
  race.isGameStarted = true;
  race.releaseTime = engine::Time::time();
}

// A race whose level had an unknown mode word has no mode object; race events are then
// dropped instead of reaching a missing object.
void GameManager::timerFinished() {
  RaceSession& race = session();
  if (AbstractType* mode = race.gameTypeHandler.get()) settle(mode->timerFinished(race));
}

void GameManager::enterPositionEvent(std::string_view info) {
  RaceSession& race = session();
  if (AbstractType* mode = race.gameTypeHandler.get()) settle(mode->enterPositionEvent(race, info));
}

// Gives no verdict, so activating a checkpoint cannot end the race.
void GameManager::registerCheckpoint() {
  RaceSession& race = session();
  if (AbstractType* mode = race.gameTypeHandler.get()) mode->registerCheckpoint(race);
}

// A timeout ends the race here directly, whereas a win first asks the mode whether the online
// controller has to end it.
void GameManager::settle(RaceVerdict verdict) {
  switch (verdict) {
    case RaceVerdict::None: return;
    case RaceVerdict::TimeOut: doDeathAction("TIME OUT"); return;
    case RaceVerdict::Win: break;
  }
  RaceSession& race = session();
  const AbstractType* mode = race.gameTypeHandler.get();
  if (!mode || !mode->winsThroughController()) {
    doWinAction();
  } else if (OnlineRaceController* controller = race.controller) {
    controller->winGame();
  } else {
    engine::log::error("Online race won, but no race controller is present to end it");
  }
}

void GameManager::doWinAction() {
  RaceSession& race = session();
  if (race.isGameFinished && race.isWin) return;  // a loss can still be turned into a win
  // Set before the rewards, so a repeated win stops at the check above and cannot record stars or
  // prompt twice.
  race.isGameFinished = true;
  race.isWin = true;
  playWinSound();

  if (!isOnline()) {
    const std::string car = Registry::getSelectedVehicle();
    const int id = getCurrentLevel().id;
    NativeController::trackEvent("level_win_" + car + "_" + std::to_string(id));
    const int stars = race.levelStars();
    PlayerModel& model = PlayerModel::instance();
    // Read before recordLevelStars, or the new result would be compared with itself.
    const int old = model.getLevelStars(car, id);
    if (stars <= old) return;  // a level's stars only rise; no prompt either
    const int before = model.getTotalStars();
    // Kept in the session because the write may still be running; reportProgressSave polls it.
    race.progressWrite = model.recordLevelStars(car, id, stars);
    const int after = model.getTotalStars();
    if (const Vehicle* unlocked = Vehicles::instance().getUnlockedVehicle(before, after))
      race.gameInfo += "Car Uncocked: " + unlocked->name + "\n";
    // Skips only the rating prompt: a total of 5 returns here, 6 goes on. Online wins have no such
    // threshold.
    if (after < kStarsForRatingPrompt) return;
  } else {
    NativeController::trackEvent("online_win_" + Registry::getSelectedVehicle());
  }

  if (!RateUsUtil::isRatingDone()) RateUsUtil::showDialog();
}

// Meant to be called repeatedly. False means a known failure; true covers both a good save and one
// still pending, so it does not prove that the stars are stored.
bool GameManager::reportProgressSave() {
  RaceSession& race = session();
  if (!race.progressWrite.done()) return true;  // not known yet
  const std::string problem = race.progressWrite.error();
  if (problem.empty()) return true;
  if (!race.progressFailureLogged) {
    race.progressFailureLogged = true;
    engine::log::error("The race's progress could not be saved: " + problem);
  }
  // The popup may replace the information line when it opens; the warning stays.
  std::string& info = race.gameInfo;
  if (info.find(kProgressNotSavedText) == std::string::npos) {
    // Puts the warning on its own line. The search above keeps repeated calls from adding it
    // twice.
    if (!info.empty() && info.back() != '\n') info += '\n';
    info += std::string(kProgressNotSavedText) + "\n";
  }
  return false;
}

// Ignored once the race has a result, so a win is never turned into a loss and the first loss
// reason stands.
void GameManager::doDeathAction(std::string_view reason) {
  RaceSession& race = session();
  if (race.isGameFinished) return;
  race.isGameFinished = true;
  race.lossReason = std::string(reason);
  playDeathSound();
  NativeController::trackEvent("level_death_" + levelEventSuffix());
}

// Either value is enough: a limit of 0 with a good time of 60 still needs the tracker.
bool GameManager::isTimeTrackerNeeded() {
  const Level& level = getCurrentLevel();
  return level.gameTimeLimit != 0 || level.goodFinishTime != 0;
}

// The index is looked up in the catalogue's current group. An index not found there clears the
// choice, and getCurrentLevel then builds one from gameType.
void GameManager::setCurrentLevel(int id) {
  const Level* level = Levels::instance().getByIndex(id);
  if (level)
    currentLevel = *level;
  else
    currentLevel.reset();
}

void GameManager::setCurrentLevel(const Level& level) { currentLevel = level; }

// The result is cached: changing gameType alone does not replace a level already set. The
// reference points into currentLevel, so setCurrentLevel or setToNextLevel changes or ends what it
// refers to.
const Level& GameManager::getCurrentLevel() {
  if (currentLevel) return *currentLevel;
  switch (gameType) {
    case GameType::ONLINE: {
      Level level(7, "Online Race", "online", "desert");
      level.neededCheckpointsCount = 2;
      currentLevel = level;
      break;
    }
    case GameType::CITY: currentLevel = Level(7, "City", "free", "city"); break;
    case GameType::SPORT: currentLevel = Level(7, "Sport", "free", "desert"); break;
    case GameType::LEVEL:
    case GameType::NONE: currentLevel = fallbackCatalogueLevel(); break;
  }
  return *currentLevel;
}

// The catalogue fall-back asks for index defaultLevel (6) of defaultCar's group, which holds
// indices 0..5 only. Rather than run a race without a level, the selected car's first mission is
// played, so the stars land under the selected car's keys as in a race started from the menu.
const Level& GameManager::fallbackCatalogueLevel() {
  Levels& levels = Levels::instance();
  // The group set here stays selected afterwards, so the next-level lookups use it too.
  levels.setGroup(defaultCar);
  if (const Level* level = levels.getByIndex(defaultLevel)) {
    engine::log::info("No current level for game type " + std::string(typeName(gameType)) +
                      "; using " + defaultCar + " level " + std::to_string(defaultLevel) + " (" +
                      level->name + ")");
    return *level;
  }
  std::string car = Registry::getSelectedVehicle();
  // A selected car without a group of its own falls back to defaultCar's.
  if (!levels.groups().contains(car)) car = defaultCar;
  levels.setGroup(car);
  const Level* first = levels.getByIndex(0);  // every group holds six levels
  engine::log::warning("No current level for game type " + std::string(typeName(gameType)) +
                       " and no level " + std::to_string(defaultLevel) + " in the group of " +
                       defaultCar + "; falling back to " + car + " level 0 (" + first->name + ")");
  return *first;
}

std::string GameManager::getNextLevelName() {
  const int id = getCurrentLevel().id;
  const std::string car = Registry::getSelectedVehicle();
  const Level* next = Levels::instance().getByIndex(id + 1);
  // Ids count from 0 and shown numbers from 1: after id 2 comes id 3, shown as "Level 4".
  if (next && next->id != 6) return car + " - Level " + std::to_string(id + 2);
  const Vehicle* selected = Vehicles::instance().getByName(car);
  const Vehicle* nextCar = selected ? Vehicles::instance().getByIndex(selected->id + 1) : nullptr;
  // Past the group's last level the next car is offered only if the star total reaches its
  // minimum; otherwise the name is empty.
  if (nextCar && nextCar->minStarsToUnlock <= PlayerModel::instance().getTotalStars())
    return nextCar->name + " - Level 1";
  return "";
}

// Takes the same path as getNextLevelName, but the star minimum is tested only there. With no next
// car, the selection and level stay unchanged.
void GameManager::setToNextLevel() {
  const Level* next = Levels::instance().getByIndex(getCurrentLevel().id + 1);
  if (next && next->id != 6) {
    currentLevel = *next;
    return;
  }
  const Vehicle* selected = Vehicles::instance().getByName(Registry::getSelectedVehicle());
  const Vehicle* nextCar = selected ? Vehicles::instance().getByIndex(selected->id + 1) : nullptr;
  if (!nextCar) return;
  Registry::setSelectedVehicle(nextCar->name);
  // The group must change before index 0 is read, or the old car's first level would be taken.
  Levels::instance().setGroup(nextCar->name);
  if (const Level* first = Levels::instance().getByIndex(0)) currentLevel = *first;
}

bool GameManager::isOnline() { return instance().gameType == GameType::ONLINE; }

std::string GameManager::getRandomSceneName() {
  if (isOnline()) return "mountains";
  // A draw of 31 gives mountains, 32 to 62 desert, and 63 or more winter.
  const int r = engine::Random::range(0, 100);
  if (r <= 31) return "mountains";
  if (r <= 62) return "desert";
  return "winter";
}

// Shared by the start and death events, so both carry the same car and level id, such as "car_2"
// for a car named "car" on id 2.
std::string GameManager::levelEventSuffix() {
  return Registry::getSelectedVehicle() + "_" + std::to_string(getCurrentLevel().id);
}

}  // namespace velmorine
