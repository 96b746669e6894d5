#pragma once
// The player script on every car of a race scene: binds the car to GameManager, tunes its vehicle
// physics from the selected car's ratings and runs the kind's own work each frame and each physics
// step. The human, online and robot kinds derive from it.
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "velmorine/catalogue/vehicle.hpp"
#include "velmorine/race/driver_controls.hpp"

namespace engine {
class EngineSound;
class Transform;
class VehicleCamera;
class VehicleController;
class VehicleDamage;
}  // namespace engine

namespace velmorine {

class AbstractPlayerScript : public engine::Component {
 public:
  engine::Ref<engine::VehicleCamera> cameraController;  // the human player's only
  engine::Transform* thisTransform = nullptr;
  engine::Ref<engine::EngineSound> currentVehicleAudio;     // the human player's only
  engine::Ref<engine::VehicleDamage> currentVehicleDamage;  // the human player's only
  std::optional<Vehicle> vehicleModel;  // the selected car's record (human and online kinds)
  // What this car's driver asks of it, kept in the race session of the car's scene; the
  // player's input sampler writes the player's car's.
  DriverControls& controls();

  engine::VehicleController* currentVehicleController() const;
  void setCurrentVehicleController(engine::VehicleController* controller);

  // At creation: binds the vehicle physics and the transform, runs the kind's setup, then tunes.
  void awake() override;
  // Each frame, once the vehicle physics is bound: the kind's frame work.
  void update() override;
  // Each physics step: the kind's step work.
  void fixedUpdate() override;
  // The car's controls leave the race session.
  void onDestroy() override;

  // Writes the tuning of the selected car into the vehicle physics (whatever the kind: robots and
  // the opponent's car get the local player's tuning).
  void setupVehicleParams();

  virtual void setup() {}
  virtual void doFixedUpdateExtraActions() {}
  virtual void doUpdateExtraActions() {}

 protected:
  // The selected car's record, for the human and online kinds.
  void lookUpVehicleModel();

 private:
  engine::Ref<engine::VehicleController> controller_;
};

}  // namespace velmorine
