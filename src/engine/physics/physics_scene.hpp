#pragma once
// Engine-internal: the module that keeps the physics world in step with the scene's Rigidbody and
// Collider components. Components register themselves; everything runs on the main thread.
#include <unordered_map>
#include <vector>

#include "engine/core/engine_module.hpp"
#include "engine/core/ordered_pointer_set.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// Changes whenever the transform or any ancestor changes (local values or parent). Stops at
// `stop` (exclusive) when given.
unsigned long long chainVersion(const Transform& t, const Transform* stop = nullptr);

class PhysicsScene : public EngineModule {
 public:
  // One per process, like the frame loop that steps it; the scene's bodies register with it.
  static PhysicsScene& instance();
  PhysicsWorld& world() { return world_; }

  void onPhysicsStep(float dt) override { step(dt); }
  void step(float dt);
  void syncIn();
  void install();

  void addRigidbody(Rigidbody* body);
  void removeRigidbody(Rigidbody* body);
  void addCollider(Collider* collider);  // attached at the next sync
  void removeCollider(Collider* collider);
  void markDirty(Collider* collider);

 private:
  PhysicsScene();
  void attach(Collider& c);
  // The first rigidbody at or above `t` with a body in the world, as getComponentInParent would
  // find it; null when none.
  Rigidbody* liveRigidbodyAbove(Transform& t) const;
  void syncOut();
  // Brings the colliders below moved transforms (all of them after watchers came or went) to
  // where their transforms are now; false when nothing had moved.
  bool followMoved();
  void follow(Collider& c);
  void deliver(PhysicsShape& trigger, PhysicsShape& other);

  PhysicsWorld world_;
  std::vector<Rigidbody*> bodies_;
  OrderedPointerSet<Collider> colliders_;
  // The registered colliders on each transform (a moved transform's own, without a search).
  std::unordered_map<const Transform*, std::vector<Collider*>> collidersOn_;
  OrderedPointerSet<Collider> dirty_;
  unsigned long long followOrder_ = 0;  // the last collider's place in colliders_
  bool bodiesUnchecked_ = false;
  bool installed_ = false;
};

}  // namespace engine
