#pragma once
// The state of the race being played, in one place: the level it runs, its clock, its result,
// the texts the race screen shows, its mode object, the players taking part and what the player's
// car shows on the gauge and to the guidance arrow. The race scene owns it: it is a service of
// the scene (engine::Scene::service), made when the scene's controller starts the race
// (GameManager::awakeGame) or when something in the scene first asks for it, and destroyed with
// the scene, so each race scene starts with a fresh session. A component reaches the session of
// its own scene (of(component)); GameManager::session() is the active scene's. The mode objects
// are handed it with each event and never look it up. Main thread only.
//
// What is chosen before a race (the game type, the menu's level, the selected car) is not race
// state: it stays in GameManager and the Registry.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/level.hpp"
#include "velmorine/race/driver_controls.hpp"

namespace engine {
class Component;
class GameObject;
class Scene;
}  // namespace engine

namespace velmorine {

class AbstractPlayerScript;
class AbstractType;
class HumanPlayerScript;
class OnlineRaceController;
class OnlinePlayerScript;
class RobotPlayerScript;

// What the player's car reports each frame for the race screen (its player script writes it).
struct CarReadout {
  float speed = 0;        // m/s along the car, unsigned
  float motorRpm = 0;     // engine speed
  int gear = 0;           // the gearbox's gear (0 neutral, -1 reverse)
  engine::Vec3 position;  // the car, for the guidance arrow
  engine::Quat cameraRotation = engine::Quat::identity();  // the camera rig's
};

class RaceSession {
 public:
  RaceSession();
  ~RaceSession();
  RaceSession(const RaceSession&) = delete;
  RaceSession& operator=(const RaceSession&) = delete;

  // The race of `scene`, made on first ask.
  static RaceSession& of(engine::Scene& scene);
  // The race of the scene the component's object belongs to.
  static RaceSession& of(const engine::Component& component);

  Level level;  // the level raced, as it was when the race started
  bool isGameFinished = false;
  bool isWin = false;
  bool isGameStarted = false;  // the online challenge has started
  float gameStartTime = 0;     // game time when the race started
  float releaseTime = 0;       // game time when the car was let go (challengeStarted)
  // Game time from the release to each checkpoint or lap counted and, in a race, the finish.
  std::vector<float> splits;
  float splitClock = 0;        // the race clock at the last split
  float timerTime = 0;         // the race clock, seconds
  std::string checkPointInfo;  // "passed/needed"
  engine::Vec3 goalPosition;   // where the guidance arrow points
  std::string gameInfo;        // information line; unlock messages are appended
  std::string lossReason;      // why the race was lost ("TIME OUT", "WATER CRASH", "damage", ...)
  // Set by whatever wrecks the player's car; the player script ends the race on it.
  bool fullyDamaged = false;
  CarReadout car;

  // The mode object of the race; empty when the level's mode word is unknown.
  std::unique_ptr<AbstractType> gameTypeHandler;

  // The race scene's controller, while it lives (null for a race run without a scene).
  OnlineRaceController* controller = nullptr;
  std::string lastLog;  // the online matchmaking's status line, shown while waiting
  // The online race's start points, in seat order (see OnlinePositionsManager).
  std::vector<engine::Ref<engine::GameObject>> racerStartPositions;

  engine::Ref<HumanPlayerScript> humanPlayerScript;
  engine::Ref<OnlinePlayerScript> onlinePlayerScript;
  // Every robot registered in this race (dead ones read as null).
  std::vector<engine::Ref<RobotPlayerScript>> robotPayerScripts;

  // What each car's driver asks of it, kept by the car's player script: made on first use,
  // dropped when the script goes (dropControls).
  DriverControls& controlsOf(const AbstractPlayerScript& player) { return controls_[&player]; }
  void dropControls(const AbstractPlayerScript& player) { controls_.erase(&player); }

  // The save of this race's progress (a win's stars); an empty success when there is nothing
  // to save.
  engine::PendingWrite progressWrite;
  bool progressFailureLogged = false;

  // Writes checkPointInfo as "count/target" and notes the count-th split.
  void writeProgress(int count, int target);
  // Each checkpoint or lap counted (and a race's finish) is the `count`-th split; a count
  // already noted, or one after the race ended, is ignored.
  void noteSplit(int count);
  // The stars of a win as the mode counts them; without a mode object, the base rule's 3.
  int levelStars() const;

 private:
  std::map<const AbstractPlayerScript*, DriverControls> controls_;
};

}  // namespace velmorine
