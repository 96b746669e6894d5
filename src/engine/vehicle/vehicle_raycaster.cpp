/*
 * Turns each wheel ray into a cached world query and hands Bullet the hit body, point, normal and
 * fraction. A miss returns null and leaves the last surface as it was.
 */
#include "engine/vehicle/vehicle_raycaster.hpp"

#include "engine/physics/bullet_convert.hpp"
#include "engine/physics/physics_body.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

void* WorldVehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                     btVehicleRaycasterResult& result) {
  const LayerMask mask = world_.collidingLayers(chassis_.layer());
  const Vec3 origin = fromBt(from), delta = fromBt(to) - origin;
  const float length = delta.length();
  if (length <= 0) return nullptr;
  // Without beginStep rewinding next_, each ray would add another cache.
  if (next_ >= caches_.size()) caches_.resize(next_ + 1);
  auto hit = world_.raycastNear(caches_[next_++], origin, delta, length, mask, &chassis_);
  if (!hit) return nullptr;
  lastSurface_ = hit->shape->surface;
  result.m_hitPointInWorld = toBt(hit->point);
  result.m_hitNormalInWorld = toBt(hit->normal);
  // A hit 0.3 along a 0.6 ray gives 0.5.
  result.m_distFraction = hit->distance / length;
  return hit->shape->body->bulletObject();
}

}  // namespace engine
