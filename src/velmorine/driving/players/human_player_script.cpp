/*
 * Drives the player's car from the controls kept in the race session. Setup ties the camera rig,
 * sound and damage to the car and registers the script as humanPlayerScript, which is how the
 * input sampler finds it. Each frame it first publishes gear, speed, position and camera rotation
 * to the session, then passes the controls through the relays and writes them to the vehicle
 * physics.
 */
#include "velmorine/driving/players/human_player_script.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/math/vec.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/engine_sound.hpp"
#include "engine/vehicle/vehicle_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_damage.hpp"
#include "velmorine/driving/input/controls_relay.hpp"
#include "velmorine/driving/players/race_weather.hpp"
#include "velmorine/driving/players/road_return.hpp"
#include "velmorine/driving/players/vehicle_tuning.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {

// A kinematic body ignores forces and gravity, so the car stays put until it is called again with
// hold false.
void HumanPlayerScript::holdCar(engine::GameObject& car, bool hold) {
  if (auto* body = car.getComponent<engine::Rigidbody>())
    body->setKinematic(hold);
  else
    engine::log::warning("HumanPlayerScript: the car " + car.name() + " has no rigid body to hold");
}

// The catalogue record is looked up first, because the base awake() runs setup() and the tuning
// straight away.
void HumanPlayerScript::awake() {
  lookUpVehicleModel();
  AbstractPlayerScript::awake();
}

// The rig gets its target and is moved to the car before afterInitActions() resets it. That call
// is made at once and again after kLateCameraSetUp, so the view is set a second time once the
// scene has been running. A missing rig is only logged, and the later code checks for it.
void HumanPlayerScript::setup() {
  engine::GameObject* cameraObject = engine::GameObject::findWithTag("MainCamera");
  cameraController = cameraObject ? cameraObject->getComponent<engine::VehicleCamera>() : nullptr;
  if (!cameraController)
    engine::log::warning("HumanPlayerScript: no camera rig on the object tagged \"MainCamera\"");
  setCurrentVehicleController(gameObject().getComponent<engine::VehicleController>());
  currentVehicleAudio = gameObject().getComponent<engine::EngineSound>();
  currentVehicleDamage = gameObject().getComponent<engine::VehicleDamage>();
  if (auto* rig = cameraController.get()) rig->setTarget(&transform());
  setupVehicleParams();
  if (auto* rig = cameraController.get()) rig->transform().setPosition(transform().position());
  RaceSession::of(*this).humanPlayerScript = this;
  afterInitActions();
  invoke([this] { afterInitActions(); }, kLateCameraSetUp);
}

void HumanPlayerScript::afterInitActions() {
  engine::VehicleCamera* rig = cameraController.get();
  if (!rig) return;
  rig->setView(engine::VehicleCamera::View::SmoothFollow);
  rig->reset();
}

void HumanPlayerScript::start() {
  if (engine::VehicleCamera* rig = cameraController.get())
    setupWeather(rig->transform());
  else
    engine::log::warning("setupWeather: the human player has no camera rig");
}

void HumanPlayerScript::doUpdateExtraActions() {
  RaceSession& race = RaceSession::of(*this);
  engine::VehicleCamera* rig = cameraController.get();
  if (race.isGameFinished && rig) rig->setTarget(nullptr);

  // Clearing the flag makes one report of full damage cause one death action instead of one per
  // frame. After the finish the flag is ignored.
  if (race.fullyDamaged && !race.isGameFinished) {
    engine::log::info("damage");
    GameManager::instance().doDeathAction("damage");
    race.fullyDamaged = false;
  }

  engine::VehicleController* controller = currentVehicleController();
  if (engine::EngineSound* sound = currentVehicleAudio.get()) {
    sound->setEnabled(engine::Time::timeScale() != 0.0f);
    race.car.gear = sound->currentGear();
    race.car.motorRpm = sound->engineRpm();
  }
  // No null check is needed, as the base update() calls this hook only with a bound controller.
  // The published speed is absolute: reversing at -5 shows as 5.
  race.car.speed = std::fabs(controller->forwardSpeed());

  // Without a camera target the session keeps the last car position, while the camera rotation is
  // still refreshed.
  if (rig) {
    if (engine::Transform* target = rig->target()) race.car.position = target->position();
    race.car.cameraRotation = rig->rotation();
  }
  doInput();
}

// Walks the modules with dynamic_cast only when the engine's module version has changed, and
// otherwise returns the cached list. The pointers are not owned, so the cache relies on that
// version changing whenever a module is added or removed.
const std::vector<ControlsRelay*>& HumanPlayerScript::relays() {
  const engine::Engine& engine = engine::Engine::instance();
  if (relaysVersion_ != engine.modulesVersion()) {
    relaysVersion_ = engine.modulesVersion();
    relays_.clear();
    for (engine::EngineModule* module : engine.modules())
      if (auto* relay = dynamic_cast<ControlsRelay*>(module)) relays_.push_back(relay);
  }
  return relays_;
}

// The order is fixed: relays may replace the controls, the result is quantized, and only then do
// relays read it. Quantizing after the read would let a recording differ from what the car acted
// on. The reference points into the session, so these changes are made to the stored controls
// themselves.
void HumanPlayerScript::doInput() {
  engine::VehicleController* controller = currentVehicleController();
  if (!controller) return;
  DriverControls& controls = this->controls();
  // The car reads its controls at its input resolution, and a listening recorder sees exactly
  // what it read.
  for (ControlsRelay* relay : relays()) relay->supplyControls(controls);
  controls = quantized(controls);
  for (ControlsRelay* relay : relays()) relay->controlsRead(controls);
  // Each press repairs the car, then sets it upright on the nearest road spot, or where the
  // controller's own reset puts it when none is found.
  for (int i = 0; i < controls.refresh; ++i) {
    if (engine::VehicleDamage* damage = currentVehicleDamage.get()) damage->repair();
    if (const auto spot = nearestRoadSpot(transform().position(), transform().forward()))
      controller->resetUprightAt(spot->position, spot->yawDegrees);
    else
      controller->resetUpright();
    NativeController::trackEvent("ui_Refresh_Vehicle");
  }
  for (int i = 0; i < controls.switchCamera; ++i)
    if (engine::VehicleCamera* rig = cameraController.get()) rig->nextView();
  // Each press acts once, whichever of the sampler and this script runs first in a frame.
  controls.refresh = 0;
  controls.switchCamera = 0;

  // The clamps also cover values a relay has supplied, so the physics gets steering in -1..1 and
  // pedals in 0..1.
  const float steer = engine::clampf(controls.roll, -1.0f, 1.0f);
  const float hand = engine::clamp01(controls.handBrake);
  const float f = engine::clamp01(controls.forward);
  const float r = engine::clamp01(controls.reverse);
  // Takes the signed speed, since the reverse pedal brakes while the car rolls forward; the
  // absolute speed published above would not tell the directions apart.
  const PedalCommand pedals = pedalRule(f, r, controller->forwardSpeed());

  engine::VehicleInput& input = controller->input();
  input.steering = steer;
  input.throttle = pedals.throttle;
  input.brake = pedals.brake;
  input.handbrake = hand;
  engine::VehicleAssists& assists = controller->assists();
  assists.tractionControl = controls.tc;
  assists.brakeAssist = controls.abs;
  assists.steeringAssist = controls.esp;
  assists.steeringLimit = controls.esp;
}

}  // namespace velmorine
