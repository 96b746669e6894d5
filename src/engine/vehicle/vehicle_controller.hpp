#pragma once
// The car simulation component: sits next to the car's Rigidbody and drives it as a vehicle
// (see VehicleDynamics). Inputs, assists and tuning may be set at any time, also before the car
// is in the world; they carry over when the body is rebuilt. Wheels come from the template;
// named child objects ("visual") are placed on the simulated wheels each frame for drawing.
// Scene data fields: "wheels" (objects with "position", "radius", "suspensionRestLength",
// "suspensionTravel", "suspensionStiffness", "dampingCompression", "dampingRelaxation",
// "driven", "steered", "handbrake", "visual"), the VehicleTuning names, "tractionControl",
// "brakeAssist", "steeringAssist", "steeringLimit", "wheelUpdateMode" ("fast" | "accurate").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/vehicle/vehicle_types.hpp"

namespace engine {

class GameObject;
class Rigidbody;
class VehicleDynamics;
class WorldVehicleRaycaster;

class VehicleController : public Component {
 public:
  VehicleController();
  ~VehicleController() override;

  std::vector<WheelDesc> wheels;
  std::vector<std::string> wheelVisuals;  // child object names, one per wheel ("" for none)

  VehicleInput& input();
  VehicleAssists& assists();
  const VehicleTuning& tuning() const { return tuning_; }
  void setTuning(const VehicleTuning& tuning);
  WheelUpdateMode wheelUpdateMode() const { return mode_; }
  void setWheelUpdateMode(WheelUpdateMode mode);

  // Signed speed along the car's forward axis, m/s (positive forward).
  float forwardSpeed() const;
  // Puts the car upright on the road where it stands (heading kept, motion stopped).
  void resetUpright();
  // Upright on the ground at `position` (x and z; y is found), facing `yawDegrees`, stopped.
  void resetUprightAt(Vec3 position, float yawDegrees);

  int wheelCount() const { return int(wheels.size()); }
  // World pose, spin and steer angle of wheel i (at rest under the car before it simulates).
  WheelState wheel(int i) const;
  // Mean angular speed of the driven wheels, rad/s.
  float drivenWheelSpeed() const;
  // Engine-internal: the running simulation, null while the car has no body.
  VehicleDynamics* dynamics();

  void start() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  bool ensureDynamics();
  void resetWith(const std::function<void(VehicleDynamics&)>& reset);
  void dropDynamics();

  Ref<Rigidbody> rigidbody_;
  unsigned generation_ = 0;
  std::unique_ptr<WorldVehicleRaycaster> rays_;
  std::unique_ptr<VehicleDynamics> dyn_;
  VehicleInput input_;
  VehicleAssists assists_;
  VehicleTuning tuning_;
  WheelUpdateMode mode_ = WheelUpdateMode::Accurate;
  std::vector<Ref<GameObject>> visuals_;
};

}  // namespace engine
