#pragma once
// The wheels' view of the road: a btVehicleRaycaster over the physics world that skips the car's
// own body, trigger volumes and layers the car does not collide with, and tells what the last
// ray landed on. Tests substitute their own btVehicleRaycaster (whose rays then land on road).
#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

#include <vector>

#include "engine/physics/physics_types.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

class PhysicsBody;

// A ray caster that also knows the surface material where its last ray hit, and hears when a
// physics step's rays begin (wheel 0's ray comes next).
class SurfaceRaycaster : public btVehicleRaycaster {
 public:
  virtual SurfaceMaterial lastSurface() const = 0;
  virtual void beginStep() {}
};

// Each wheel's ray goes through a cache of the static colliders around it (see
// PhysicsWorld::raycastNear): a wheel looks at nearly the same patch of road every step.
class WorldVehicleRaycaster : public SurfaceRaycaster {
 public:
  WorldVehicleRaycaster(PhysicsWorld& world, const PhysicsBody& chassis)
      : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;
  SurfaceMaterial lastSurface() const override { return lastSurface_; }
  void beginStep() override { next_ = 0; }

 private:
  PhysicsWorld& world_;
  const PhysicsBody& chassis_;
  SurfaceMaterial lastSurface_;
  std::vector<RayCache> caches_;  // one per ray of a step, in the order they are cast
  std::size_t next_ = 0;
};

}  // namespace engine
