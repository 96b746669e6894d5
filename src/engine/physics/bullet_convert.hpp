#pragma once
// Conversions between the engine's value types and Bullet's (engine-internal; includes Bullet).
// The numbers pass through unchanged: both use the same quaternion algebra, so a pose means the
// same thing on either side.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_types.hpp"

namespace engine {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform toBt(const Pose& p) { return btTransform(toBt(p.rotation), toBt(p.position)); }
inline Vec3 fromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat fromBt(const btQuaternion& q) {
  return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}
inline Pose fromBt(const btTransform& t) {
  return {fromBt(t.getOrigin()), fromBt(t.getRotation())};
}

class PhysicsBody;
// The body behind a Bullet object of the world (null for one it does not own).
inline PhysicsBody* bodyOf(const btCollisionObject* o) {
  return o ? static_cast<PhysicsBody*>(o->getUserPointer()) : nullptr;
}

}  // namespace engine
