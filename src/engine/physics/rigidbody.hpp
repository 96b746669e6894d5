#pragma once
// A simulated body. Colliders on this object and its children (down to the next Rigidbody) form
// its compound shape. Position and rotation sync both ways with the Transform: moving the
// transform teleports the body; each physics step writes a dynamic body's pose back.
// Scene data fields: "mass", "drag", "angularDrag", "useGravity", "isKinematic", "centerOfMass".
#include <optional>

#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"
#include "engine/physics/physics_body.hpp"

namespace engine {

class Rigidbody : public Component {
 public:
  float mass() const { return mass_; }
  void setMass(float mass);
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // Kinematic holds the body where it is (velocities cleared); dynamic releases it.
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool kinematic);

  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second, world frame
  void setAngularVelocity(Vec3 w);
  // Centre of mass in the object's frame (origin until set).
  Vec3 centerOfMass() const;
  void setCenterOfMass(Vec3 local);

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  // Engine-internal: the world body while enabled (null otherwise) and a counter that changes
  // every time a new body replaces the old one.
  PhysicsBody* body() const { return body_; }
  unsigned bodyGeneration() const { return generation_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsScene;
  void createBody();
  void destroyBody();

  float mass_ = 1, drag_ = 0, angularDrag_ = 0.05f;
  bool useGravity_ = true, kinematic_ = false;
  std::optional<Vec3> centerOfMass_;
  Vec3 velocity_, angularVelocity_;  // kept while there is no body
  PhysicsBody* body_ = nullptr;
  unsigned generation_ = 0;
  unsigned long long syncedVersion_ = 0;
  Pose lastPose_;
  int layer_ = 0;
};

}  // namespace engine
