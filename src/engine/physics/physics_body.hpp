#pragma once
// A body of the physics world: one Bullet collision object carrying a compound of shapes (the
// colliders of one object and its children). Created and destroyed by PhysicsWorld.
#include <memory>
#include <vector>

#include "engine/physics/physics_types.hpp"

class btRigidBody;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;

namespace engine {

class PhysicsWorld;
struct ShapeData;

// One collider's shape inside a body. `user` is the owner's tag (the collider component).
struct PhysicsShape {
  PhysicsShape();
  ~PhysicsShape();
  PhysicsBody* body = nullptr;
  Pose local;     // pose in the body's object frame
  int layer = 0;  // layer the collider sits on (ray-cast masks test it)
  bool enabled = true;
  SurfaceMaterial surface;  // what a wheel on it rolls on
  void* user = nullptr;
  std::unique_ptr<ShapeData> data;  // the Bullet shape and the data it points into
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class PhysicsBody {
 public:
  ~PhysicsBody();
  PhysicsBody(const PhysicsBody&) = delete;
  PhysicsBody& operator=(const PhysicsBody&) = delete;

  BodyType type() const { return type_; }
  PhysicsWorld& world() const { return *world_; }

  // Shapes. A disabled shape leaves collision and ray casts at once; it stays owned by the body.
  PhysicsShape* addShape(const ShapeDesc& desc, const Pose& local = {}, int layer = 0,
                         void* shapeUser = nullptr);
  void removeShape(PhysicsShape* shape);
  void setShapeEnabled(PhysicsShape* shape, bool enabled);
  void setShapeLocalPose(PhysicsShape* shape, const Pose& local);
  // Replaces the geometry of a shape in place (it stays the same collider for triggers and
  // rays). False, with the shape unchanged, when the description is unusable.
  bool reshape(PhysicsShape* shape, const ShapeDesc& desc);
  const std::vector<std::unique_ptr<PhysicsShape>>& shapes() const { return shapes_; }
  bool hasEnabledShapes() const { return enabledShapeCount() > 0; }

  // The pose of the owning object's origin (not of the centre of mass). Setting it teleports.
  Pose pose() const;
  void setPose(const Pose& pose);

  // The layer of the body as a whole (pair filtering); shapes keep their own layers for rays.
  int layer() const { return layer_; }
  void setLayer(int layer);

  // Mass properties (dynamic and kinematic bodies; ignored for static and trigger bodies).
  float mass() const { return mass_; }
  void setMass(float mass);
  Vec3 centerOfMass() const { return centerOfMass_; }  // in the object frame
  void setCenterOfMass(Vec3 local);

  // Switches between dynamic and kinematic. Kinematic holds the body where it is (velocities
  // cleared); dynamic releases it under gravity and forces.
  bool isKinematic() const { return type_ == BodyType::Kinematic; }
  void setKinematic(bool kinematic);

  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second, world frame
  void setAngularVelocity(Vec3 w);
  Vec3 pointVelocity(Vec3 worldPoint) const;
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  float drag() const { return drag_; }
  float angularDrag() const { return angularDrag_; }
  void setDrag(float linear);
  void setAngularDrag(float angular);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // A dynamic body that never falls asleep at rest (a car must answer its pedals at any time).
  void setNeverSleeps(bool never);

  // For trigger bodies: the body they ride on (its colliders never enter them).
  PhysicsBody* attachedTo() const { return attachedTo_; }
  void setAttachedTo(PhysicsBody* body);

  // Largest total contact impulse (N·s) against another body in the last step.
  float lastImpactImpulse() const { return lastImpact_; }

  void* user = nullptr;

  // Engine-internal access for the vehicle layer.
  btRigidBody* bulletBody() const { return rigid_; }
  btCollisionObject* bulletObject() const { return object_; }

 private:
  friend class PhysicsWorld;
  PhysicsBody(PhysicsWorld& world, BodyType type, const Pose& pose, int layer, float mass);

  void rebuildCompound();
  void updateMassProperties();
  void readdToWorld();
  int enabledShapeCount() const;

  PhysicsWorld* world_;
  BodyType type_;
  int layer_;
  float mass_;
  Vec3 centerOfMass_;
  float drag_ = 0, angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool neverSleeps_ = false;
  PhysicsBody* attachedTo_ = nullptr;
  int riders_ = 0;  // bodies attached to this one: a body nothing rides on is let go at once
  float lastImpact_ = 0;
  bool inWorld_ = false;
  std::vector<std::unique_ptr<PhysicsShape>> shapes_;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btCollisionShape> placeholder_;  // keeps the compound's bounds valid when empty
  btRigidBody* rigid_ = nullptr;                   // non-trigger bodies
  btCollisionObject* object_ = nullptr;            // the Bullet object (rigid body or ghost)
};

}  // namespace engine
