#pragma once
// The wheels' view of the road: a btVehicleRaycaster over the physics world that skips the car's
// own body, trigger volumes and layers the car does not collide with, and tells what the last
// ray landed on. Tests substitute their own btVehicleRaycaster (whose rays then land on road).
#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

#include "engine/physics/physics_types.hpp"

namespace engine {

class PhysicsWorld;
class PhysicsBody;

// A ray caster that also knows the surface material where its last ray hit.
class SurfaceRaycaster : public btVehicleRaycaster {
 public:
  virtual SurfaceMaterial lastSurface() const = 0;
};

class WorldVehicleRaycaster : public SurfaceRaycaster {
 public:
  WorldVehicleRaycaster(PhysicsWorld& world, const PhysicsBody& chassis)
      : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;
  SurfaceMaterial lastSurface() const override { return lastSurface_; }

 private:
  PhysicsWorld& world_;
  const PhysicsBody& chassis_;
  SurfaceMaterial lastSurface_;
};

}  // namespace engine
