#pragma once
// The car simulation: a btRaycastVehicle (suspension rays, wheel transforms) with our own tyre
// model in place of Bullet's friction pass, plus the driver assists and force and speed limits.
// It is a per-step action of the physics world, run before each step's integration (so a car
// at rest reads a velocity of zero); the ray caster is injected. Each wheel feels the surface
// material its ray landed on (when the ray caster is a SurfaceRaycaster; paved road otherwise):
// its grip, its rolling resistance and its softness. Off the throttle the driven wheels also hold
// the car back with the drivetrain's drag (engine braking), so a coasting car slows as a real one
// does.
#include <vector>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "engine/core/assert.hpp"
#include "engine/core/index.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/vehicle/vehicle_raycaster.hpp"
#include "engine/vehicle/vehicle_types.hpp"

namespace engine {

class PhysicsBody;
class PhysicsWorld;

class VehicleDynamics : public btRaycastVehicle, public PhysicsAction {
 public:
  // Adds itself to the chassis body's world; `raycaster` must outlive it. When the chassis body
  // is destroyed first, the world drops this action; the object may then only be destroyed. The
  // chassis keeps its own mass; the centre of mass is placed from the tuning and the wheel
  // positions.
  VehicleDynamics(PhysicsBody& chassis, btVehicleRaycaster& raycaster,
                  const std::vector<WheelDesc>& wheels, const VehicleTuning& tuning = {});
  ~VehicleDynamics() override;
  VehicleDynamics(const VehicleDynamics&) = delete;
  VehicleDynamics& operator=(const VehicleDynamics&) = delete;

  VehicleInput input;
  VehicleAssists assists;
  WheelUpdateMode wheelUpdateMode = WheelUpdateMode::Accurate;

  const VehicleTuning& tuning() const { return tuning_; }
  // Applies new tuning (re-places the centre of mass when its settings changed).
  void setTuning(const VehicleTuning& tuning);

  // Signed speed along the car's forward axis, m/s (positive forward).
  float forwardSpeed() const;
  int wheelCount() const { return int(state_.size()); }
  // Wheel i (0 .. wheelCount()-1) in the next three.
  WheelState wheel(int i) const;
  // The surface under wheel i at the last step (paved road while it is in the air).
  SurfaceMaterial wheelSurface(int i) const { return wheelRays_.surface(i); }
  const WheelDesc& wheelDesc(int i) const {
    VELMORINE_ASSERT(i >= 0 && i < wheelCount(), "a wheel index outside the car");
    return desc_[toIndex(i)];
  }
  // Mean angular speed of the driven wheels (rad/s), what the gearbox sees.
  float drivenWheelSpeed() const;
  float wheelbase() const { return wheelbase_; }

  // Puts the car upright on the road below where it stands, heading kept, motion stopped.
  void resetUpright();
  // The same at another place (its height found on the ground there) and heading (yaw, degrees).
  void resetUpright(Vec3 position, float yawDegrees);

  PhysicsBody& chassis() const { return chassis_; }

  void updateAction(btCollisionWorld* world, btScalar step) override;
  void updateFriction(btScalar step) override;
  void beforeStep(float dt) override { updateAction(nullptr, dt); }
  void afterStep(float dt) override;

 private:
  void placeCenterOfMass();
  void applyControls(float dt);
  void finishStep(float dt);
  float steerLimit(float speed) const;

  // Forwards the wheels' rays to the injected ray caster and keeps the surface each one hit, in
  // the order the wheels cast them.
  class WheelRays : public btVehicleRaycaster {
   public:
    explicit WheelRays(btVehicleRaycaster& rays);
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;
    void beginStep(int wheels);  // the next ray is wheel 0's
    SurfaceMaterial surface(int i) const {
      return i >= 0 && i < int(surfaces_.size()) ? surfaces_[toIndex(i)] : SurfaceMaterial{};
    }

   private:
    btVehicleRaycaster& rays_;
    SurfaceRaycaster* sensing_;
    std::vector<SurfaceMaterial> surfaces_;
    int next_ = 0;
  };

  PhysicsBody& chassis_;
  PhysicsWorld& world_;  // kept apart: the world outlives a chassis destroyed under us
  btVehicleRaycaster& raycaster_;
  WheelRays wheelRays_;  // what the base class casts through (it only keeps the pointer)
  VehicleTuning tuning_;
  std::vector<WheelDesc> desc_;
  std::vector<WheelState> state_;
  std::vector<float> driveForce_, brakeForce_;
  std::vector<bool> handbraked_;
  btAlignedObjectArray<btVector3> pushImpulse_, pushAt_;  // friction pass scratch
  btAlignedObjectArray<btTransform> wheelInChassis_;      // fast mode: wheels ride the chassis
  float steerAngle_ = 0;                                  // degrees, shared by the steered wheels
  float wheelbase_ = 2.5f;
  int driven_ = 0;
};

}  // namespace engine
