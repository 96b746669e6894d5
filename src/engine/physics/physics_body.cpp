/*
 * Wraps one Bullet object, a rigid body or a ghost for triggers, around a compound shape that
 * holds the enabled colliders. Shape edits end in rebuildCompound(), which refills the compound,
 * refreshes the mass properties and tells the world. Mass, drag, gravity and sleep settings live
 * in the fields here, and updateMassProperties() pushes them to Bullet together. Bullet puts a
 * body's origin at its centre of mass, so pose(), setPose() and the child transforms convert
 * between that point and the object's origin.
 */
#include "engine/physics/physics_body.hpp"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape_data.hpp"
#include "engine/platform/log.hpp"

namespace engine {

PhysicsShape::PhysicsShape() = default;
PhysicsShape::~PhysicsShape() = default;

PhysicsBody::PhysicsBody(PhysicsWorld& world, BodyType type, const Pose& pose, int layer,
                         float mass)
    : world_(&world), type_(type), layer_(layer), mass_(mass) {
  compound_ = std::make_unique<btCompoundShape>(true, 4);
  placeholder_ = std::make_unique<btEmptyShape>();
  compound_->addChildShape(btTransform::getIdentity(), placeholder_.get());
  if (type == BodyType::Trigger) {
    auto* ghost = new btGhostObject();
    ghost->setCollisionShape(compound_.get());
    // Overlaps are still detected, but nothing is pushed by the trigger.
    ghost->setCollisionFlags(ghost->getCollisionFlags() |
                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
    object_ = ghost;
  } else {
    // Mass 0 is provisional; updateMassProperties() at the end of the constructor sets the real
    // mass, flags and activation state.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, compound_.get());
    info.m_friction = 0.6f;
    rigid_ = new btRigidBody(info);
    // Without this flag Bullet would overwrite the body's gravity with the world's when it is
    // added, undoing setUseGravity(false).
    rigid_->setFlags(rigid_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    object_ = rigid_;
  }
  object_->setUserPointer(this);
  object_->setWorldTransform(toBt(pose));
  if (rigid_) rigid_->setInterpolationWorldTransform(toBt(pose));
  updateMassProperties();
}

PhysicsBody::~PhysicsBody() {
  delete object_;  // removed from the world by PhysicsWorld before
}

int PhysicsBody::enabledShapeCount() const {
  return int(
      std::count_if(shapes_.begin(), shapes_.end(), [](const auto& s) { return s->enabled; }));
}

PhysicsShape* PhysicsBody::addShape(const ShapeDesc& desc, const Pose& local, int layer,
                                    void* shapeUser) {
  // A concave mesh is replaced by its hull on a dynamic body. The copy has convex set, so the
  // recursion goes one level deep.
  if (desc.kind == ShapeKind::Mesh && !desc.convex && type_ == BodyType::Dynamic) {
    log::warning("A dynamic body needs a convex mesh collider; using the mesh's convex hull");
    ShapeDesc hull = desc;
    hull.convex = true;
    return addShape(hull, local, layer, shapeUser);
  }
  auto data = buildShape(desc);
  if (!data) return nullptr;
  // Allocated on its own so its address survives growth of shapes_; the Bullet shape's user
  // pointer and the caller both hold that address.
  auto shape = std::make_unique<PhysicsShape>();
  shape->body = this;
  shape->local = local;
  shape->layer = layer;
  shape->user = shapeUser;
  shape->data = std::move(data);
  shape->data->shape->setUserPointer(shape.get());
  shapes_.push_back(std::move(shape));
  rebuildCompound();
  return shapes_.back().get();
}

void PhysicsBody::removeShape(PhysicsShape* shape) {
  auto it =
      std::find_if(shapes_.begin(), shapes_.end(), [&](const auto& s) { return s.get() == shape; });
  if (it == shapes_.end()) return;
  // Runs while the shape is still alive, so the world is never handed a dangling pointer.
  world_->forgetShape(shape);
  std::unique_ptr<PhysicsShape> keep = std::move(*it);
  shapes_.erase(it);
  rebuildCompound();  // before `keep` frees the Bullet shape the compound pointed to
}

void PhysicsBody::setShapeEnabled(PhysicsShape* shape, bool enabled) {
  if (!shape || shape->body != this || shape->enabled == enabled) return;
  shape->enabled = enabled;
  if (!enabled) world_->forgetShape(shape);
  rebuildCompound();
}

void PhysicsBody::setShapeLocalPose(PhysicsShape* shape, const Pose& local) {
  if (!shape || shape->body != this || shape->local == local) return;
  shape->local = local;
  rebuildCompound();
}

// Only the geometry data is swapped; the PhysicsShape keeps its address, local pose, layer and
// enabled state. The new data is built first, so a failure leaves the old shape in use.
bool PhysicsBody::reshape(PhysicsShape* shape, const ShapeDesc& desc) {
  if (!shape || shape->body != this) return false;
  if (desc.kind == ShapeKind::Mesh && !desc.convex && type_ == BodyType::Dynamic) {
    ShapeDesc hull = desc;
    hull.convex = true;
    return reshape(shape, hull);
  }
  auto data = buildShape(desc);
  if (!data) return false;
  // The new Bullet shape starts without a user pointer, so the link back to the PhysicsShape must
  // be set again.
  data->shape->setUserPointer(shape);
  std::unique_ptr<ShapeData> old = std::move(shape->data);
  shape->data = std::move(data);
  rebuildCompound();  // before `old` frees the Bullet shape the compound pointed to
  return true;
}

void PhysicsBody::rebuildCompound() {
  while (compound_->getNumChildShapes() > 0)
    compound_->removeChildShapeByIndex(compound_->getNumChildShapes() - 1);
  // Children are placed relative to the centre of mass: with it at (0, -0.5, 0), a shape at the
  // object's origin goes to (0, 0.5, 0).
  const btTransform toCom(btQuaternion::getIdentity(), toBt(-centerOfMass_));
  for (const auto& s : shapes_)
    if (s->enabled)
      compound_->addChildShape(toCom * toBt(s->local) * s->data->offset, s->data->shape.get());
  if (compound_->getNumChildShapes() == 0)
    compound_->addChildShape(btTransform::getIdentity(), placeholder_.get());
  compound_->recalculateLocalAabb();
  updateMassProperties();
  world_->refreshBody(*this);
}

// Reapplies every setting from the fields, so setters can call it after changing just one. It also
// wakes any non-static body.
void PhysicsBody::updateMassProperties() {
  if (!rigid_) return;
  if (type_ == BodyType::Dynamic) {
    // With no enabled shapes there is no volume to compute from, so the mass serves as inertia on
    // each axis: mass 10 gives (10, 10, 10).
    btVector3 inertia(mass_, mass_, mass_);
    if (enabledShapeCount() > 0) compound_->calculateLocalInertia(mass_, inertia);
    rigid_->setMassProps(mass_, inertia);
    rigid_->setCollisionFlags(
        rigid_->getCollisionFlags() &
        ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
  } else {
    // Must come before the flags are read: setMassProps with mass 0 marks the body static, and a
    // kinematic body would otherwise keep that mark.
    rigid_->setMassProps(0, btVector3(0, 0, 0));
    int flags = rigid_->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    flags |= type_ == BodyType::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                          : btCollisionObject::CF_STATIC_OBJECT;
    rigid_->setCollisionFlags(flags);
    rigid_->setLinearVelocity(btVector3(0, 0, 0));
    rigid_->setAngularVelocity(btVector3(0, 0, 0));
  }
  // The state is forced because Bullet's ordinary setter will not leave DISABLE_DEACTIVATION. The
  // last branch lets a body that was kinematic or never slept go to sleep again.
  if (type_ == BodyType::Kinematic || (type_ == BodyType::Dynamic && neverSleeps_))
    rigid_->forceActivationState(DISABLE_DEACTIVATION);
  else if (type_ == BodyType::Static)
    rigid_->forceActivationState(ISLAND_SLEEPING);  // never stepped
  else if (rigid_->getActivationState() == DISABLE_DEACTIVATION ||
           rigid_->getActivationState() == ISLAND_SLEEPING)
    rigid_->forceActivationState(ACTIVE_TAG);
  rigid_->updateInertiaTensor();
  // Comes after setMassProps, since Bullet turns this acceleration into a force using the mass set
  // at that moment.
  rigid_->setGravity(useGravity_ && type_ == BodyType::Dynamic ? toBt(world_->gravity())
                                                               : btVector3(0, 0, 0));
  // Bullet scales velocity by (1 - damping)^dt, so this conversion gives a decay of exp(-drag *
  // t). Drag 0.05 becomes damping of about 0.049.
  rigid_->setDamping(btScalar(1 - std::exp(-drag_)), btScalar(1 - std::exp(-angularDrag_)));
  if (type_ != BodyType::Static) rigid_->activate(true);
}

// Undoes the shift made by setPose(): with the centre of mass at (0, 1, 0) and no rotation, an
// object at (0, 5, 0) has its Bullet origin at (0, 6, 0), and this returns (0, 5, 0).
Pose PhysicsBody::pose() const {
  const btTransform& t = object_->getWorldTransform();
  Pose p = fromBt(t);
  p.position = p.position - p.rotation * centerOfMass_;
  return p;
}

void PhysicsBody::setPose(const Pose& pose) {
  btTransform t = toBt(pose);
  t.setOrigin(t.getOrigin() + t.getBasis() * toBt(centerOfMass_));
  object_->setWorldTransform(t);
  if (rigid_) {
    // Moves the interpolation state too, so a teleport is not blended from the old place.
    rigid_->setInterpolationWorldTransform(t);
    if (type_ != BodyType::Static) rigid_->activate(true);
  }
  world_->refreshAabb(*this);
}

void PhysicsBody::setLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  // Leaving and re-entering the world makes Bullet register the body afresh under the new layer.
  readdToWorld();
}

void PhysicsBody::setAttachedTo(PhysicsBody* body) {
  if (body == attachedTo_) return;
  // Keeps riders_ equal to the number of bodies attached: the old carrier loses one before the new
  // one gains one.
  if (attachedTo_) --attachedTo_->riders_;
  if (body) ++body->riders_;
  attachedTo_ = body;
  world_->refreshBody(*this);  // the pair filter depends on it
}

void PhysicsBody::setMass(float mass) {
  // Written as !(mass > 0) so that NaN is rejected along with zero and negative values.
  if (!(mass > 0) || !std::isfinite(mass)) {
    log::error("Rigidbody mass must be positive; keeping " + std::to_string(mass_));
    return;
  }
  mass_ = mass;
  updateMassProperties();
}

void PhysicsBody::setCenterOfMass(Vec3 local) {
  if (local == centerOfMass_) return;
  // Read before centerOfMass_ changes, because pose() depends on it. The object then stays where
  // it is while Bullet's origin moves to the new centre, and the rebuild shifts the children to
  // match.
  Pose keep = pose();
  centerOfMass_ = local;
  object_->setWorldTransform([&] {
    btTransform t = toBt(keep);
    t.setOrigin(t.getOrigin() + t.getBasis() * toBt(local));
    return t;
  }());
  if (rigid_) rigid_->setInterpolationWorldTransform(object_->getWorldTransform());
  rebuildCompound();
}

void PhysicsBody::setKinematic(bool kinematic) {
  if (type_ != BodyType::Dynamic && type_ != BodyType::Kinematic) return;
  BodyType want = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
  if (want == type_) return;
  type_ = want;
  if (rigid_) {
    rigid_->setLinearVelocity(btVector3(0, 0, 0));
    rigid_->setAngularVelocity(btVector3(0, 0, 0));
  }
  // The new flags and mass must be in place before the body is added again.
  updateMassProperties();
  readdToWorld();
}

void PhysicsBody::readdToWorld() {
  world_->removeFromBullet(*this);
  world_->addToBullet(*this);
}

Vec3 PhysicsBody::velocity() const { return rigid_ ? fromBt(rigid_->getLinearVelocity()) : Vec3{}; }
void PhysicsBody::setVelocity(Vec3 v) {
  if (!rigid_ || type_ != BodyType::Dynamic) return;
  rigid_->setLinearVelocity(toBt(v));
  rigid_->activate(true);
}
Vec3 PhysicsBody::angularVelocity() const {
  return rigid_ ? fromBt(rigid_->getAngularVelocity()) : Vec3{};
}
void PhysicsBody::setAngularVelocity(Vec3 w) {
  if (!rigid_ || type_ != BodyType::Dynamic) return;
  rigid_->setAngularVelocity(toBt(w));
  rigid_->activate(true);
}
// Takes the offset from the centre of mass in world axes and adds the spin: velocity (0, 0, 10)
// with angular velocity (0, 1, 0) at offset (1, 0, 0) gives (0, 0, 9).
Vec3 PhysicsBody::pointVelocity(Vec3 worldPoint) const {
  if (!rigid_) return {};
  return fromBt(
      rigid_->getVelocityInLocalPoint(toBt(worldPoint) - rigid_->getCenterOfMassPosition()));
}

// Forces act over the next step, while impulses change the velocity at once. Acceleration and
// VelocityChange are multiplied by the mass so that it cancels out: acceleration 2 on mass 1000
// applies a force of 2000.
void PhysicsBody::addForce(Vec3 force, ForceMode mode) {
  if (!rigid_ || type_ != BodyType::Dynamic) return;
  rigid_->activate(true);
  switch (mode) {
    case ForceMode::Force: rigid_->applyCentralForce(toBt(force)); break;
    case ForceMode::Acceleration: rigid_->applyCentralForce(toBt(force * mass_)); break;
    case ForceMode::Impulse: rigid_->applyCentralImpulse(toBt(force)); break;
    case ForceMode::VelocityChange: rigid_->applyCentralImpulse(toBt(force * mass_)); break;
  }
}

void PhysicsBody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  if (!rigid_ || type_ != BodyType::Dynamic) return;
  rigid_->activate(true);
  // Bullet expects the lever arm from the centre of mass, not from the object's origin.
  btVector3 rel = toBt(worldPoint) - rigid_->getCenterOfMassPosition();
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    rigid_->applyForce(toBt(mode == ForceMode::Force ? force : force * mass_), rel);
  else
    rigid_->applyImpulse(toBt(mode == ForceMode::Impulse ? force : force * mass_), rel);
}

void PhysicsBody::addTorque(Vec3 torque, ForceMode mode) {
  if (!rigid_ || type_ != BodyType::Dynamic) return;
  rigid_->activate(true);
  if (mode == ForceMode::Force)
    rigid_->applyTorque(toBt(torque));
  else
    rigid_->applyTorqueImpulse(toBt(torque));
}

void PhysicsBody::setDrag(float linear) {
  // Negative drag becomes 0; it would otherwise give negative damping and speed the body up.
  drag_ = std::max(0.0f, linear);
  updateMassProperties();
}
void PhysicsBody::setAngularDrag(float angular) {
  angularDrag_ = std::max(0.0f, angular);
  updateMassProperties();
}
void PhysicsBody::setNeverSleeps(bool never) {
  neverSleeps_ = never;
  updateMassProperties();
}

void PhysicsBody::setUseGravity(bool use) {
  useGravity_ = use;
  updateMassProperties();
}

}  // namespace engine
