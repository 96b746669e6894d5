/*
 * Holds a body's settings on the component and mirrors them onto a world body that exists only
 * between enable and disable. Setters store the value and forward it when there is a body, so
 * settings made while disabled take hold in createBody(); destroyBody() saves the velocities for
 * the next enable. Forces and torques are not stored: without a body they are dropped.
 */
#include "engine/physics/rigidbody.hpp"

#include <cmath>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/platform/log.hpp"

namespace engine {

// NaN fails the negated comparison, so it is refused along with zero and negatives; the stored
// mass and the body then stay as they were.
void Rigidbody::setMass(float mass) {
  if (!(mass > 0) || !std::isfinite(mass)) {
    log::error("Rigidbody on " + gameObject().name() + ": mass must be positive, keeping " +
               std::to_string(mass_));
    return;
  }
  mass_ = mass;
  if (body_) body_->setMass(mass);
}

void Rigidbody::setDrag(float drag) {
  drag_ = drag < 0 ? 0 : drag;
  if (body_) body_->setDrag(drag_);
}

void Rigidbody::setAngularDrag(float drag) {
  angularDrag_ = drag < 0 ? 0 : drag;
  if (body_) body_->setAngularDrag(angularDrag_);
}

void Rigidbody::setUseGravity(bool use) {
  useGravity_ = use;
  if (body_) body_->setUseGravity(use);
}

void Rigidbody::setKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (!body_) return;
  // Hold or release the body where the transform says it is.
  PhysicsScene::instance().syncIn();
  body_->setKinematic(kinematic);
}

// The body's value is the live one; velocity_ falls behind once a step changes it.
Vec3 Rigidbody::velocity() const { return body_ ? body_->velocity() : velocity_; }
void Rigidbody::setVelocity(Vec3 v) {
  velocity_ = v;
  if (body_) body_->setVelocity(v);
}
Vec3 Rigidbody::angularVelocity() const {
  return body_ ? body_->angularVelocity() : angularVelocity_;
}
void Rigidbody::setAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  if (body_) body_->setAngularVelocity(w);
}

Vec3 Rigidbody::centerOfMass() const {
  return body_ ? body_->centerOfMass() : centerOfMass_.value_or(Vec3{});
}
void Rigidbody::setCenterOfMass(Vec3 local) {
  centerOfMass_ = local;
  if (body_) body_->setCenterOfMass(local);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
  if (body_) body_->addForce(force, mode);
}
void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  if (body_) body_->addForceAtPosition(force, worldPoint, mode);
}
void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
  if (body_) body_->addTorque(torque, mode);
}

void Rigidbody::onEnable() { createBody(); }
void Rigidbody::onDisable() { destroyBody(); }
// After onDisable() there is no body left, and destroyBody() returns at once.
void Rigidbody::onDestroy() { destroyBody(); }

void Rigidbody::createBody() {
  if (body_) return;
  PhysicsScene& scene = PhysicsScene::instance();
  Transform& t = transform();
  // Wraps into the 32 layers the world has masks for: layer 33 becomes 1.
  layer_ = gameObject().layer() & 31;
  body_ = scene.world().createBody(kinematic_ ? BodyType::Kinematic : BodyType::Dynamic,
                                   {t.position(), t.rotation()}, layer_, mass_);
  body_->user = this;
  body_->setDrag(drag_);
  body_->setAngularDrag(angularDrag_);
  body_->setUseGravity(useGravity_);
  if (centerOfMass_) body_->setCenterOfMass(*centerOfMass_);
  body_->setVelocity(velocity_);
  body_->setAngularVelocity(angularVelocity_);
  // A new body may land at the old one's address, so comparing pointers would not reveal the
  // replacement; the counter does.
  ++generation_;
  syncedVersion_ = chainVersion(t);
  lastPose_ = body_->pose();
  scene.addRigidbody(this);
  // Colliders below now belong to this body (those already in the world move over).
  for (Collider* c : gameObject().getComponentsInChildren<Collider>()) scene.markDirty(c);
}

void Rigidbody::destroyBody() {
  if (!body_) return;
  PhysicsScene& scene = PhysicsScene::instance();
  // Read before the body goes, or the next createBody() would start from the velocities last set.
  velocity_ = body_->velocity();
  angularVelocity_ = body_->angularVelocity();
  // Colliders under a nested Rigidbody are attached to that one and are left alone.
  for (Collider* c : gameObject().getComponentsInChildren<Collider>(true))
    if (c->attachedRigidbody() == this) {
      c->detach();
      scene.markDirty(c);  // static, or part of a body further up, from the next sync
    }
  scene.world().destroyBody(body_);
  body_ = nullptr;
  scene.removeRigidbody(this);
}

}  // namespace engine
