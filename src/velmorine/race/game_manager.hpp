#pragma once
// The game's way into the race: the menus store the game type and the chosen level here; the
// race scene's controller calls awakeGame when its scene is created, which starts the race in
// the scene's session (session(), owned by the active scene); the track triggers and the race
// clock report here. Each report goes to the current mode object with the session, and its
// verdict is carried out here: doWinAction and doDeathAction record the result (stars, a car
// unlocked by the new total, the result sound, the analytics event and the rating prompt). The
// game keeps one, as a service of the engine's persistent scene (it outlives every scene load; a
// reset engine starts with a fresh one); main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/level.hpp"
#include "velmorine/race/abstract_type.hpp"
#include "velmorine/race/online_match_link.hpp"
#include "velmorine/race/race_session.hpp"

namespace velmorine {

class GameManager {
 public:
  enum class GameType : std::int32_t { ONLINE = 0, SPORT = 1, CITY = 2, LEVEL = 3, NONE = 4 };

  // The game's manager, made on first use in the persistent scene.
  static GameManager& instance();
  // Use instance(); public only so the scene can make the one it keeps.
  GameManager() = default;

  // The level chosen for the next race (see getCurrentLevel).
  std::optional<Level> currentLevel;
  int defaultLevel = 6;
  std::string defaultCar = "Saleen";
  GameType gameType = GameType::ONLINE;
  // The driving assists as the player last left them in this run. Not stored: every run of the
  // game starts with all three on, and each race starts with the last race's choice.
  GameSettings::Assists assists;
  // The online match of the game, installed by the online module; null when there is none.
  OnlineMatchLink* onlineMatch = nullptr;
  // The race of the active scene (see RaceSession: the scene owns it, a new scene has a fresh
  // one).
  RaceSession& session() const;
  // The line added to gameInfo (shown by the result popup) when the progress was not saved.
  static constexpr const char* kProgressNotSavedText = "Progress could not be saved!";

  // Starts the race of the active scene: frame rate 47, time scale 1, the session's flags and
  // texts cleared, its level and clock loaded from the current level, mode object created from
  // the level's gameType word, "car_start_" and "level_start_" events sent. The players already
  // registered in the scene stay.
  void awakeGame();
  // The online race starts: the session notes it and the release time (the race scene's
  // controller lets the held car go).
  void challengeStarted();
  void timerFinished();
  void enterPositionEvent(std::string_view info);
  void registerCheckpoint();
  void doWinAction();
  void doDeathAction(std::string_view reason);
  // The mode object's verdict carried out: a win through doWinAction (or the online race
  // controller, for a mode that wins through it), a time out through doDeathAction.
  void settle(RaceVerdict verdict);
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
  const Level& fallbackCatalogueLevel();
  std::string levelEventSuffix();
};

}  // namespace velmorine
