/*
 * Gives the car kinds a common frame: awake() binds the physics, lets the kind set itself up and
 * applies the tuning, and the updates call the kind's hooks. Driver controls live in the
 * RaceSession, keyed by this script, and are dropped when it is destroyed.
 */
#include "velmorine/driving/players/abstract_player_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/players/vehicle_tuning.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

engine::VehicleController* AbstractPlayerScript::currentVehicleController() const {
  return controller_.get();
}

void AbstractPlayerScript::setCurrentVehicleController(engine::VehicleController* controller) {
  controller_ = controller;
}

// The controller and transform are bound before setup() because a kind may use or replace them
// there. Tuning comes last so that it reaches the controller setup() left in place.
void AbstractPlayerScript::awake() {
  controller_ = gameObject().getComponent<engine::VehicleController>();
  thisTransform = &transform();
  setup();
  setupVehicleParams();
}

// Hooks run from here may rely on a bound controller; the fixed-step hook has no such guard.
void AbstractPlayerScript::update() {
  if (controller_) doUpdateExtraActions();
}

void AbstractPlayerScript::fixedUpdate() { doFixedUpdateExtraActions(); }

DriverControls& AbstractPlayerScript::controls() {
  return RaceSession::of(*this).controlsOf(*this);
}

void AbstractPlayerScript::onDestroy() { RaceSession::of(*this).dropControls(*this); }

// Stores a copy of the record; an unknown name leaves vehicleModel as it was.
void AbstractPlayerScript::lookUpVehicleModel() {
  if (const Vehicle* car = Vehicles::instance().getByName(Registry::getSelectedVehicle()))
    vehicleModel = *car;
}

void AbstractPlayerScript::setupVehicleParams() {
  engine::VehicleController* controller = controller_.get();
  if (!controller) return;
  const std::string name = Registry::getSelectedVehicle();
  const Vehicle* car = Vehicles::instance().getByName(name);
  if (!car) {
    engine::log::error("Player script: no catalogue car named \"" + name +
                       "\"; the car keeps its own tuning");
    return;
  }
  const CarTuning t = tuningFor(*car, GameManager::instance().getCurrentLevel().gameType);
  controller->setTuning(withCarTuning(controller->tuning(), t));
  controller->setWheelUpdateMode(engine::WheelUpdateMode::Fast);
}

}  // namespace velmorine
