/*
 * Brings the player's car into the race scene and passes online results between the two players.
 * start either runs the offline spawning coroutine or hands over to the online match;
 * createVehicle waits, creates the car and gives it to finishSpawn. offlineStart finds the start
 * place while it is still inactive, so the camera can look there before the car exists. winGame,
 * looseGame and challengeStarted change the local race first, then call their counterpart on the
 * other player, and their guards end the exchange when that call comes back.
 */
#include "velmorine/driving/session/game_play_controller.hpp"

#include <exception>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/vehicle/vehicle_camera.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/replay/ghost_car.hpp"
#include "velmorine/driving/session/online_positions_manager.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {

namespace {

bool isOnlineGame() { return GameManager::instance().gameType == GameManager::GameType::ONLINE; }

OnlineMatchLink* onlineMatch() { return GameManager::instance().onlineMatch; }

// Does nothing without a match link, so the result methods can call it in an offline race too.
void callOtherPlayers(std::string_view name) {
  if (OnlineMatchLink* match = onlineMatch()) match->remoteCall(name);
}

std::string carTemplate() { return "Vehicles/" + Registry::getSelectedVehicle(); }

// The first child of an object found by name; throws when either is missing, like the unguarded
// look-up the scenes are authored for.
engine::GameObject& firstChildOf(const std::string& name) {
  engine::GameObject* holder = engine::GameObject::find(name);
  if (!holder) throw std::runtime_error("no active object named \"" + name + "\"");
  engine::Transform* child = holder->transform().child(0);
  if (!child) throw std::runtime_error("\"" + name + "\" has no child");
  return child->gameObject();
}

}  // namespace

void GamePlayController::awake() {
  GameManager::instance().awakeGame();
  RaceSession::of(*this).controller = this;
}

void GamePlayController::onDestroy() {
  RaceSession& race = RaceSession::of(*this);
  // Clears the entry only while it is still this controller. If another one has registered itself
  // in the meantime, its entry has to stay.
  if (race.controller == this) race.controller = nullptr;
}

// Online, start only opens the match; the car is created when this is called.
void GamePlayController::spawnOnlineCar() { startCoroutine(createVehicle()); }

void GamePlayController::start() {
  if (!isOnlineGame()) {
    // Drawn before showStart, since both the camera and the later spawn read freeStart_ and must
    // agree on the place. The draw also takes a value from the seeded random source, so moving it
    // would change what a seeded race or a replay draws afterwards.
    if (freeDrive()) freeStart_ = engine::Random::range(0, 3);
    showStart();
    startCoroutine(createVehicle());
  } else if (OnlineMatchLink* match = onlineMatch()) {
    match->onlineStart();
  } else {
    engine::log::error("GamePlayController: online play is not available in this build");
  }
  invokeRepeating([this] { checkControls(); }, 0.0f, kCheckControlsInterval);
}

void GamePlayController::checkControls() {
  engine::GameObject* hint = gyroscope.get();
  if (!hint) return;
  const bool tilt = GameSettings::getControlType() == GameSettings::controlType::Gyro;
  // Switches the object only when its state is wrong, so the check each second does not activate
  // it again and again.
  if (hint->activeSelf() != tilt) hint->setActive(tilt);
}

// Offline the car appears after 0.01 + 1.0 seconds, online after 0.01. spawnStep goes 0, 1, 2, 3
// offline and skips 2 online. It reaches 3 even when no car could be created, so a finished
// sequence does not prove that there is a car; spawnedCar tells that.
engine::Coroutine GamePlayController::createVehicle() {
  spawnStep = 0;
  co_await engine::waitForSeconds(kFirstWait);
  spawnStep = 1;
  engine::GameObject* car = nullptr;
  if (isOnlineGame()) {
    car = spawnOnline();
  } else {
    co_await engine::waitForSeconds(kOfflineWait);
    spawnStep = 2;
    car = spawnOffline();
  }
  if (car) finishSpawn(*car);
  spawnStep = 3;
}

engine::GameObject* GamePlayController::spawnOnline() {
  engine::Transform* start = OnlinePositionsManager::getPosition(RaceSession::of(*this));
  if (!start) return nullptr;
  OnlineMatchLink* match = onlineMatch();
  if (!match) {
    engine::log::error(
        "GamePlayController: no networked creation available; the car is not spawned");
    return nullptr;
  }
  // The car is created slightly above its start point: a start at height 1.0 puts it at 1.3.
  const engine::Vec3 at = start->position() + engine::Vec3{0, 0.3f, 0};
  return match->instantiateCar(carTemplate(), at, start->rotation(), 0);
}

bool GamePlayController::freeDrive() const {
  GameManager& game = GameManager::instance();
  // Level id 6 counts as a free drive whatever the game type is.
  return game.gameType == GameManager::GameType::SPORT ||
         game.gameType == GameManager::GameType::CITY || game.getCurrentLevel().id == 6;
}

engine::Transform* GamePlayController::offlineStart() const {
  if (freeDrive()) {
    engine::GameObject* holder = engine::GameObject::find("FreeModeStartPositionHolder");
    return holder ? holder->transform().child(freeStart_) : nullptr;
  }
  // The mission's start waits, inactive, in the first child of the car's level group.
  engine::GameObject* group = engine::GameObject::find("Levels" + Registry::getSelectedVehicle());
  engine::Transform* level = group ? group->transform().child(0) : nullptr;
  // Walks the transforms with an explicit stack, because the start is not active yet and a search
  // among active objects would miss it. The child pushed last is taken first: with children A and
  // B, all of B is searched before A. With several tagged starts this need not be the one
  // spawnOffline finds, so a level should hold just one.
  std::vector<engine::Transform*> open;
  if (level) open.push_back(level);
  while (!open.empty()) {
    engine::Transform* t = open.back();
    open.pop_back();
    if (t->gameObject().tag() == "StartPosition") return t;
    for (int i = 0; i < t->childCount(); ++i) open.push_back(t->child(i));
  }
  return nullptr;
}

void GamePlayController::showStart() {
  engine::GameObject* camera = engine::GameObject::findWithTag("MainCamera");
  engine::VehicleCamera* rig = camera ? camera->getComponent<engine::VehicleCamera>() : nullptr;
  engine::Transform* start = offlineStart();
  // A missing camera, rig or start leaves the camera where the scene has it; the spawn reports a
  // missing start later.
  if (rig && start) rig->placeBehind(start->position(), start->rotation());
}

engine::GameObject* GamePlayController::spawnOffline() {
  const std::string car = Registry::getSelectedVehicle();
  const std::string levels = "Levels" + car;
  // This first activation is not guarded: a scene without the content it needs spawns no car.
  if (freeDrive()) {
    // Activates only the start drawn in start(). The search by tag further down relies on the
    // other starts being inactive, or the car could land on one of them.
    engine::GameObject* holder = engine::GameObject::find("FreeModeStartPositionHolder");
    engine::Transform* start = holder ? holder->transform().child(freeStart_) : nullptr;
    if (!start) {
      engine::log::error(
          "GamePlayController: no \"FreeModeStartPositionHolder\" with three starts; the car is "
          "not spawned");
      return nullptr;
    }
    start->gameObject().setActive(true);
  } else {
    try {
      firstChildOf(levels).setActive(true);
    } catch (const std::exception& e) {
      engine::log::error("GamePlayController: " + std::string(e.what()) +
                         "; the car is not spawned");
      return nullptr;
    }
  }
  // In a free drive the level object is optional: when it is missing, that is logged and the spawn
  // goes on. In a mission the same object was activated just above, and this repeats it.
  try {
    firstChildOf(levels).setActive(true);
  } catch (const std::exception& e) {
    engine::log::error(std::string("Level object not created in editor ") + e.what());
  }

  // Has to follow the activations, since the start only becomes visible to this search once it is
  // active.
  engine::GameObject* start = engine::GameObject::findWithTag("StartPosition");
  if (!start) {
    engine::log::error(
        "GamePlayController: no active object tagged \"StartPosition\"; the car is not spawned");
    return nullptr;
  }
  const engine::Vec3 at = start->transform().position() + engine::Vec3::up() * 0.2f;
  return engine::Resources::instantiate(carTemplate(), at, start->transform().rotation());
}

void GamePlayController::finishSpawn(engine::GameObject& car) {
  car_ = &car;
  car.addComponent<HumanPlayerScript>();
  // The hold is set before the car is activated, so it cannot drive off in its first frame. A car
  // that spawns after the race has started is not held: challengeStarted returns early from then
  // on and would never release it.
  if (!RaceSession::of(*this).isGameStarted && isOnlineGame())
    HumanPlayerScript::holdCar(car, true);
  car.setActive(true);
  if (!isOnlineGame()) GhostCar::attachBest(car);
}

void GamePlayController::winGame() {
  const RaceSession& race = RaceSession::of(*this);
  // Stops only on a race already won. One that ended here as a loss can still be turned into a win
  // by this call.
  if (race.isGameFinished && race.isWin) return;
  GameManager::instance().doWinAction();
  // Ends the race here before the other player is told. That player's looseGame calls winGame
  // back, and the guard above then finds the race won and stops.
  callOtherPlayers("looseGame");
  NativeController::trackEvent("online_game_won");
}

void GamePlayController::challengeStarted() {
  const RaceSession& race = RaceSession::of(*this);
  if (race.isGameStarted) return;
  GameManager::instance().challengeStarted();
  // Without a player script the start still counts and the other player is still told; finishSpawn
  // sees the started race and leaves a later car free.
  if (HumanPlayerScript* human = race.humanPlayerScript.get())
    HumanPlayerScript::holdCar(human->gameObject(), false);
  else
    engine::log::warning("Challenge started without a human player script");
  callOtherPlayers("challengeStarted");
  NativeController::trackEvent("online_challenge_started");
}

void GamePlayController::exitingGame() {
  if (OnlineMatchLink* match = onlineMatch()) match->exitingGame();
}

void GamePlayController::looseGame() {
  // Any finished race stops this, so a late loss cannot overwrite a win.
  if (RaceSession::of(*this).isGameFinished) return;
  GameManager::instance().doDeathAction("");
  callOtherPlayers("winGame");
}

}  // namespace velmorine
