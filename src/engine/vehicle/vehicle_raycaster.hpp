#pragma once
// The wheels' view of the road: a btVehicleRaycaster over the physics world that skips the car's
// own body, trigger volumes and layers the car does not collide with. Tests substitute their own
// btVehicleRaycaster.
#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

namespace engine {

class PhysicsWorld;
class PhysicsBody;

class WorldVehicleRaycaster : public btVehicleRaycaster {
 public:
  WorldVehicleRaycaster(PhysicsWorld& world, const PhysicsBody& chassis)
      : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;

 private:
  PhysicsWorld& world_;
  const PhysicsBody& chassis_;
};

}  // namespace engine
