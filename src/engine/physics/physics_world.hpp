#pragma once
// The physics world: a Bullet dynamics world stepped at a fixed step, with layer filtering,
// trigger entries and nearest-hit ray casts. Plain class; the engine module drives one instance.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/physics/physics_body.hpp"
#include "engine/physics/physics_types.hpp"

class btDbvtBroadphase;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btVector3;

namespace engine {

struct BulletWorld;

// Per-step work of something riding on a body (a vehicle): before each step's integration, so
// its forces meet gravity and contacts in the same solve, and after it.
class PhysicsAction {
 public:
  virtual ~PhysicsAction() = default;
  virtual void beforeStep(float dt) = 0;
  virtual void afterStep(float /*dt*/) {}
};

// What PhysicsWorld::raycastNear keeps between the casts of one caller: the static colliders
// around its recent rays. Owned by the caller (one per wheel, say); may outlive the world's
// colliders, whose changes it notices.
class RayCache {
 public:
  // Gathers the static colliders within `margin` metres around a ray that leaves the region.
  explicit RayCache(float margin = 3.0f);
  ~RayCache();
  RayCache(RayCache&&) noexcept;
  RayCache& operator=(RayCache&&) noexcept;

 private:
  friend class PhysicsWorld;
  struct Contents;
  float margin_;
  std::unique_ptr<Contents> c_;
};

class PhysicsWorld {
 public:
  // Called once per entry of `other` into `trigger` (again only after it left).
  using TriggerHandler = std::function<void(PhysicsShape& trigger, PhysicsShape& other)>;

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Dynamic bodies need a mass > 0 (a non-positive mass is logged and replaced by 1).
  PhysicsBody* createBody(BodyType type, const Pose& pose, int layer = 0, float mass = 1.0f);
  void destroyBody(PhysicsBody* body);
  std::size_t bodyCount() const { return bodies_.size(); }

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  // Whether bodies on layers a and b collide (symmetric; default: every pair collides).
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;
  // Every layer that collides with layer `a`, one bit each.
  LayerMask collidingLayers(int a) const { return layerMasks_[static_cast<std::size_t>(a & 31)]; }

  // One fixed step: simulate(dt), then reportTriggers().
  void step(float dt);
  // Integrates one step of `dt` seconds (contacts, actions, impacts).
  void simulate(float dt);
  // Reports the trigger entries of the current poses to the handler.
  void reportTriggers();
  void setTriggerHandler(TriggerHandler handler) { triggerHandler_ = std::move(handler); }

  // Nearest hit along the ray within maxDistance on a layer in `layerMask`; `ignore` is skipped.
  std::optional<ShapeHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                  LayerMask layerMask = kAllLayers, bool hitTriggers = true,
                                  const PhysicsBody* ignore = nullptr) const;
  // The nearest hit of raycast() with hitTriggers false, for a caller that casts about the same
  // short ray again and again (a wheel): the static colliders around the ray (boxes, the
  // triangles of meshes and heightfields near it, other shapes) are gathered into `cache` and
  // reused while the rays stay inside the gathered region and no static collider was added,
  // moved, reshaped or removed; moving bodies are looked at on every cast. Where two colliders
  // are hit at exactly the same distance, the one reported may differ from raycast()'s.
  std::optional<ShapeHit> raycastNear(RayCache& cache, Vec3 origin, Vec3 direction,
                                      float maxDistance, LayerMask layerMask = kAllLayers,
                                      const PhysicsBody* ignore = nullptr) const;

  // Per-step actions (vehicles), not owned, run in the order added. An action tied to a body
  // leaves the world with it.
  void addAction(PhysicsAction* action, PhysicsBody* body = nullptr);
  void removeAction(PhysicsAction* action);

  // The box around every static collider that is not a trigger (the ground a car can be on);
  // nullopt when there is none.
  std::optional<std::pair<Vec3, Vec3>> staticBounds() const;

  btDiscreteDynamicsWorld& bullet() const;
  std::uint64_t stepCount() const { return steps_; }

 private:
  friend class PhysicsBody;
  void addToBullet(PhysicsBody& body);
  void removeFromBullet(PhysicsBody& body);
  void forgetShape(const PhysicsShape* shape);
  void refreshBody(PhysicsBody& body);  // after its shapes changed
  void refreshAabb(PhysicsBody& body);  // after it was moved
  void collectImpacts();
  static void beforeTick(btDynamicsWorld* world, float dt);
  btDbvtBroadphase& broadphase() const;
  // Records the bounds of a static body that is about to change or just changed (added, removed,
  // moved): ray caches whose region they touch gather again.
  void staticsChanged(const PhysicsBody& body);
  // True when no static body changed within [lo, hi] since `version` (and it can still tell).
  bool staticsUnchangedIn(std::uint64_t version, const btVector3& lo, const btVector3& hi) const;
  void gather(RayCache& cache, const btVector3& lo, const btVector3& hi) const;

  std::unique_ptr<BulletWorld> bt_;
  // A deque: a scene is torn down in the order it was built, erasing from the front each time.
  std::deque<std::unique_ptr<PhysicsBody>> bodies_;
  std::vector<PhysicsBody*> triggers_;
  std::vector<PhysicsBody*> moving_;  // dynamic and kinematic bodies
  std::uint64_t staticVersion_ = 1;   // counts changes of static colliders (for RayCache)
  struct StaticChange {
    std::uint64_t version = 0;
    Vec3 lo, hi;  // the body's bounds
  };
  std::array<StaticChange, 64> staticChanges_;  // the latest, by version modulo the size
  std::vector<std::pair<PhysicsAction*, PhysicsBody*>> actions_;
  float stepDt_ = 0;
  std::array<std::uint32_t, 32> layerMasks_;
  Vec3 gravity_{0, -9.81f, 0};
  TriggerHandler triggerHandler_;
  // (trigger, other) pairs in contact after the last report, in the order they were found.
  std::vector<std::pair<const PhysicsShape*, const PhysicsShape*>> inside_;
  std::uint64_t steps_ = 0;
};

}  // namespace engine
