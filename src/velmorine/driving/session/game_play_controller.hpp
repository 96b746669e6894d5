#pragma once
// The scene controller of every race scene. At creation it starts the race for the level chosen
// in the menu (GameManager::awakeGame) and registers itself as the race's controller; when first
// active it spawns the player's car through a short timed sequence (offline), with the camera
// placed behind the car's start from the first frame, or starts the online match; once a second it
// shows the tilt hint object only while the control type is tilt.
//
// The online match itself (connection, rooms, remote calls, networked creation) lives in the
// online module, reached through GameManager::onlineMatch. Without one an online race logs that
// online play is unavailable and spawns nothing.
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/coroutine.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/quat.hpp"
#include "velmorine/race/online_race_controller.hpp"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace velmorine {

class GamePlayController : public engine::Component, public OnlineRaceController {
 public:
  static constexpr float kFirstWait = 0.01f;
  static constexpr float kOfflineWait = 1.0f;
  static constexpr float kCheckControlsInterval = 1.0f;

  engine::Ref<engine::GameObject> gyroscope;  // shown only while the control type is Gyro
  int spawnStep = 0;                          // step counter of the spawning sequence (3 when done)

  void awake() override;
  void start() override;
  void onDestroy() override;

  // A new spawning sequence; it does nothing until started as a sequence on this controller.
  engine::Coroutine createVehicle();
  void checkControls();

  // Online results: winGame ends the race as a win here and tells the other player it lost;
  // looseGame ends it as a loss and tells the other player it won. Each does nothing once the
  // race is over (winGame: once it is over as a win).
  void winGame() override;
  void looseGame() override;
  // The race starts (only while it has not): GameManager::challengeStarted notes it, the car
  // held on the grid is let go, the other player is told, "online_challenge_started" is sent.
  void challengeStarted() override;
  // Starts the spawning sequence.
  void spawnOnlineCar() override;
  // Leaves the online room and disconnects; nothing to do outside an online match.
  static void exitingGame();

  // The car created by the last spawning sequence (null before it ran).
  engine::GameObject* spawnedCar() const { return car_.get(); }

 private:
  engine::GameObject* spawnOffline();
  engine::GameObject* spawnOnline();
  bool freeDrive() const;
  // Where the offline car will be placed (null when the scene lacks it), before it is.
  engine::Transform* offlineStart() const;
  // Puts the camera rig behind that place, so the first frames look at the start.
  void showStart();
  int freeStart_ = 0;  // which of the three free-drive starts, drawn when the scene starts
  void finishSpawn(engine::GameObject& car);
  engine::Ref<engine::GameObject> car_;
};

}  // namespace velmorine
