#pragma once
// The one object that knows which race is being played and how it stands. The menus store the
// game type and the current level here; the race scene's controller calls awakeGame when its
// scene is created; the track triggers and the race clock report here and are forwarded to the
// current mode object, which calls doWinAction or doDeathAction back. Those record the result:
// stars, a car unlocked by the new total, the result sound, the analytics event and the rating
// prompt. A plain process-wide singleton (not a component); main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/level.hpp"
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

// The player scripts belong to the driving module; they register themselves here at set-up.
class HumanPlayerScript;
class OnlinePlayerScript;
class RobotPlayerScript;

class GameManager {
 public:
  enum class GameType : std::int32_t { ONLINE = 0, SPORT = 1, CITY = 2, LEVEL = 3, NONE = 4 };

  static GameManager& instance();
  // Test-only: the next instance() is a fresh GameManager and the mode object is dropped.
  static void resetForTests();

  // The mode object of the current race; empty until the first race.
  static std::unique_ptr<AbstractType> gameTypeHandler;

  std::optional<Level> currentLevel;
  bool isGameFinished = false;
  bool isWin = false;
  bool isGameStarted = false;  // the online challenge has started
  float gameStartTime = 0;     // game time when awakeGame ran
  float releaseTime = 0;       // game time when the car was let go (challengeStarted)
  // Game time from the release to each checkpoint or lap counted and, in a race, the finish.
  std::vector<float> splits;
  float splitClock = 0;        // the race clock at the last split
  float timerTime = 0;         // the race clock, seconds
  std::string checkPointInfo;  // "passed/needed"
  engine::Vec3 goalPosition;   // where the guidance arrow points
  int defaultLevel = 6;
  std::string defaultCar = "Saleen";
  GameType gameType = GameType::ONLINE;
  std::string gameInfo;    // information line; unlock messages are appended
  std::string lossReason;  // why the race was lost ("TIME OUT", "WATER CRASH", "damage", ...)
  engine::Ref<HumanPlayerScript> humanPlayerScript;
  engine::Ref<OnlinePlayerScript> onlinePlayerScript;
  std::vector<engine::Ref<RobotPlayerScript>> robotPayerScripts;  // never emptied
  // The save of this race's progress (a win's stars), handed to the store by doWinAction; an
  // empty success when there is nothing to save.
  engine::PendingWrite progressWrite;
  // The line added to gameInfo (shown by the result popup) when the progress was not saved.
  static constexpr const char* kProgressNotSavedText = "Progress could not be saved!";

  // How challengeStarted releases the human car held at the start (makes its rigid body
  // dynamic). The driving module installs it where HumanPlayerScript is defined.
  using CarReleaser = std::function<void(HumanPlayerScript&)>;
  static void setHumanCarReleaser(CarReleaser releaser);

  // Starts a race: frame rate 47, time scale 1, flags and texts cleared, clock loaded from the
  // level, mode object created from the level's gameType word, "car_start_" and "level_start_"
  // events sent.
  void awakeGame();
  void challengeStarted();
  void timerFinished();
  void enterPositionEvent(std::string_view info);
  void registerCheckpoint();
  // The modes report each checkpoint or lap counted (and a race its finish) as the
  // `count`-th split; a count already reported is ignored.
  void noteSplit(int count);
  void doWinAction();
  void doDeathAction(std::string_view reason);
  // Once the progress save has failed: logs it (once) and keeps kProgressNotSavedText in
  // gameInfo. Cheap; called every frame by the information line and when a run ends. False
  // when the save failed.
  bool reportProgressSave();
  // True when the current level has a time limit or a good-finish time.
  bool isTimeTrackerNeeded();

  // The level at that index of the current group of the level catalogue. An index the group
  // does not hold leaves no current level (the fall-backs of getCurrentLevel then apply).
  void setCurrentLevel(int id);
  void setCurrentLevel(const Level& level);
  // The current level; with none set, one is made by game type. For LEVEL and NONE the level
  // at defaultLevel in defaultCar's group is looked up; that index does not exist, so the first
  // mission of the selected car (of defaultCar when the selection names no group) is taken, and
  // the choice is logged. Never fails.
  const Level& getCurrentLevel();

  std::string getNextLevelName();
  void setToNextLevel();

  static bool isOnline();
  static std::string getRandomSceneName();

 private:
  GameManager() = default;
  const Level& fallbackCatalogueLevel();
  std::string levelEventSuffix();
  bool progressFailureLogged_ = false;
};

}  // namespace velmorine
