/*
 * Finds the nearest collider along a ray, either through the whole broad phase or through a cache
 * of the static colliders in a region. Ray turns direction and distance into a NearestRay, which
 * carries the best fraction and its collider from test to test, and turns the outcome back into a
 * hit in metres. PhysicsWorld::raycast lets the broad phase feed NearestRay::process, while
 * raycastNear tests the lists in a RayCache and then the moving bodies. gather refills the cache
 * when a ray leaves its region or the statics in it have changed, so repeated short casts in one
 * place skip the broad phase.
 */
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <vector>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape_data.hpp"

namespace engine {
namespace {

// Ray queries walk the broad phase themselves and test each collider of a candidate: boxes
// exactly (Bullet's convex ray test loses precision on boxes much larger than the ray, like a
// wheel's short ray on a road plate), everything else through Bullet's single-shape test.
struct NearestRay : btBroadphaseRayCallback {
  btVector3 from, to;
  LayerMask mask = kAllLayers;
  bool hitTriggers = true;
  const PhysicsBody* ignore = nullptr;
  // A fraction of the way along the ray, shared by the tests so that each one accepts only
  // something nearer. It starts at 1, the far end of the ray.
  btScalar best = 1;
  PhysicsShape* shape = nullptr;
  btVector3 normal{0, 1, 0};

  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const PhysicsBody* body = bodyOf(object);
    if (!body || body == ignore || !body->hasEnabledShapes()) return true;
    if (!hitTriggers && body->type() == BodyType::Trigger) return true;
    const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btCollisionShape* child = compound->getChildShape(i);
      auto* collider = static_cast<PhysicsShape*>(child->getUserPointer());
      if (!collider || !takes(*collider)) continue;
      const btTransform t = object->getWorldTransform() * compound->getChildTransform(i);
      if (child->getShapeType() == BOX_SHAPE_PROXYTYPE)
        testBox(static_cast<const btBoxShape&>(*child), t, collider);
      else
        testShape(*object, *child, t, collider);
    }
    return true;
  }

  // The & 31 keeps the shift inside the 32 bits of the mask, since a larger shift would be
  // undefined. Layer 3 tests for the value 8.
  bool takes(const PhysicsShape& collider) const { return mask & (1u << (collider.layer & 31)); }

  // Bullet's single-shape test, for anything but a box.
  void testShape(const btCollisionObject& object, const btCollisionShape& child,
                 const btTransform& t, PhysicsShape* collider) {
    prepareForRays(child);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    // Seeding with the best fraction so far lets Bullet drop anything farther than the collider
    // already held.
    cb.m_closestHitFraction = best;
    // Bullet takes the object as mutable; the test only reads it.
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to),
                                    const_cast<btCollisionObject*>(&object), &child, t, cb);
    if (cb.hasHit() && cb.m_closestHitFraction < best) {
      best = cb.m_closestHitFraction;
      shape = collider;
      normal = cb.m_hitNormalWorld;
    }
  }

  // Slab test in the box's frame; a ray that starts inside the box does not hit it.
  void testBox(const btBoxShape& box, const btTransform& t, PhysicsShape* collider) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform inv = t.inverse();
    const btVector3 o = inv * from;
    // Only the rotation applies to a difference of points. The transform is rigid, so a fraction
    // along the local ray is the same fraction along the world ray and can be compared with best.
    const btVector3 d = inv.getBasis() * (to - from);
    btScalar enter = -1, leave = 1;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
      // The ray runs parallel to this pair of faces, where dividing would blow up. Either it lies
      // between them for its whole length and the axis sets no limit, or it misses the box.
      if (std::fabs(d[a]) < 1e-12f) {
        if (o[a] < -half[a] || o[a] > half[a]) return;
        continue;
      }
      // The fractions at which the ray crosses the two faces. With half 1, o -5 and d 10 they are
      // 0.4 and 0.6, so the ray is between the faces for that stretch.
      btScalar t1 = (-half[a] - o[a]) / d[a], t2 = (half[a] - o[a]) / d[a];
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > enter) {
        enter = t1;
        axis = a;
      }
      leave = std::min(leave, t2);
      if (enter > leave) return;
    }
    // axis stays -1 when no pair of faces was entered later than fraction -1, and a negative enter
    // lies behind the ray's start. An entry at or past best loses to what is already held.
    if (axis < 0 || enter < 0 || enter >= best) return;
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0 ? -1 : 1;
    best = enter;
    shape = collider;
    normal = t.getBasis() * n;
  }
};

// A ray as the casts take it: unit direction, a finite length, and the hit it becomes.
struct Ray {
  Vec3 origin, dir;
  float length = 0;
  // A length left at 0 marks a ray that cannot be cast: no direction, or a distance that is zero,
  // negative or NaN. An infinite distance becomes 1.0e5.
  Ray(Vec3 o, Vec3 direction, float maxDistance) : origin(o), dir(direction.normalized()) {
    // Bullet needs a finite ray; 100 km is beyond any scene.
    if (dir.lengthSquared() > 0 && maxDistance > 0) length = std::min(maxDistance, 1.0e5f);
  }
  explicit operator bool() const { return length > 0; }

  NearestRay callback(LayerMask mask, bool hitTriggers, const PhysicsBody* ignore) const {
    NearestRay cb;
    cb.from = toBt(origin);
    cb.to = toBt(origin + dir * length);
    cb.mask = mask;
    cb.hitTriggers = hitTriggers;
    cb.ignore = ignore;
    const btVector3 delta = (cb.to - cb.from).normalized();
    for (int a = 0; a < 3; ++a) {
      // The broad phase multiplies by the inverse direction in its box tests, so a zero component
      // becomes a huge number instead of a division by zero.
      cb.m_rayDirectionInverse[a] = delta[a] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / delta[a];
      cb.m_signs[a] = cb.m_rayDirectionInverse[a] < 0;
    }
    cb.m_lambda_max = delta.dot(cb.to - cb.from);
    return cb;
  }

  std::optional<ShapeHit> hit(const NearestRay& cb) const {
    if (!cb.shape) return std::nullopt;
    ShapeHit h;
    h.shape = cb.shape;
    h.distance = float(cb.best) * length;
    h.point = origin + dir * h.distance;
    h.normal = fromBt(cb.normal.normalized());
    return h;
  }
};

bool overlaps(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo,
              const btVector3& bHi) {
  return aLo.x() <= bHi.x() && aHi.x() >= bLo.x() && aLo.y() <= bHi.y() && aHi.y() >= bLo.y() &&
         aLo.z() <= bHi.z() && aHi.z() >= bLo.z();
}

bool contains(const btVector3& lo, const btVector3& hi, const btVector3& innerLo,
              const btVector3& innerHi) {
  return lo.x() <= innerLo.x() && lo.y() <= innerLo.y() && lo.z() <= innerLo.z() &&
         hi.x() >= innerHi.x() && hi.y() >= innerHi.y() && hi.z() >= innerHi.z();
}

// Bullet's own ray-triangle test (the one its mesh ray casts run), over triangles we hand it.
struct TriangleRay : btTriangleRaycastCallback {
  TriangleRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
  btVector3 normal{0, 1, 0};
  bool hit = false;
  btScalar reportHit(const btVector3& n, btScalar fraction, int, int) override {
    normal = n;
    hit = true;
    return fraction;
  }
};

// The triangles of a concave shape whose bounds meet a box, in the shape's frame.
struct TriangleCollector : btTriangleCallback {
  btVector3 lo, hi;
  std::vector<btVector3>* corners = nullptr;
  std::vector<btVector3>* bounds = nullptr;
  void processTriangle(btVector3* t, int, int) override {
    btVector3 tLo = t[0], tHi = t[0];
    for (int k = 1; k < 3; ++k) {
      tLo.setMin(t[k]);
      tHi.setMax(t[k]);
    }
    if (!overlaps(tLo, tHi, lo, hi)) return;
    corners->push_back(t[0]);
    corners->push_back(t[1]);
    corners->push_back(t[2]);
    bounds->push_back(tLo);
    bounds->push_back(tHi);
  }
};

}  // namespace

// The static colliders of one region, as they were when gathered.
struct RayCache::Contents {
  std::uint64_t version = 0;  // the world's static version when gathered; 0: nothing yet
  btVector3 lo, hi;           // the region
  // These records hold bare pointers into the world, so a cast may read them only after
  // raycastNear has checked the version.
  struct Box {
    const btBoxShape* shape;
    btTransform t;
    PhysicsShape* collider;
  };
  struct Triangles {
    btTransform t, inverse;
    PhysicsShape* collider;
    std::vector<btVector3> corners;  // three per triangle, in the shape's frame
    std::vector<btVector3> bounds;   // low and high corner per triangle, in the shape's frame
  };
  struct Other {
    const btCollisionObject* object;
    const btCollisionShape* shape;
    btTransform t;
    PhysicsShape* collider;
  };
  std::vector<Box> boxes;
  std::vector<Triangles> meshes;
  std::vector<Other> others;
};

RayCache::RayCache(float margin) : margin_(margin), c_(std::make_unique<Contents>()) {}
// Defined here, where Contents is complete, because deleting it needs the full type. A cache that
// was moved from has no Contents left and must not be cast with.
RayCache::~RayCache() = default;
RayCache::RayCache(RayCache&&) noexcept = default;
RayCache& RayCache::operator=(RayCache&&) noexcept = default;

std::optional<ShapeHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                              LayerMask layerMask, bool hitTriggers,
                                              const PhysicsBody* ignore) const {
  Ray ray(origin, direction, maxDistance);
  if (!ray) return std::nullopt;
  NearestRay cb = ray.callback(layerMask, hitTriggers, ignore);
  broadphase().rayTest(cb.from, cb.to, cb);
  return ray.hit(cb);
}

void PhysicsWorld::gather(RayCache& cache, const btVector3& lo, const btVector3& hi) const {
  RayCache::Contents& c = *cache.c_;
  c.version = staticVersion_;
  const btVector3 margin(cache.margin_, cache.margin_, cache.margin_);
  // With a margin of 2, a ray spanning x 10 to 11 gathers 8 to 13, so later rays that stay within
  // the region reuse the lists.
  c.lo = lo - margin;
  c.hi = hi + margin;
  c.boxes.clear();
  c.others.clear();
  // The meshes' triangle lists keep their storage from one gathering to the next.
  std::size_t meshes = 0;
  struct Statics : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const PhysicsBody* body = bodyOf(object);
      if (body && body->type() == BodyType::Static && body->hasEnabledShapes())
        found.push_back(object);
      return true;
    }
  } statics;
  broadphase().aabbTest(c.lo, c.hi, statics);
  for (const btCollisionObject* object : statics.found) {
    const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btCollisionShape* child = compound->getChildShape(i);
      auto* collider = static_cast<PhysicsShape*>(child->getUserPointer());
      if (!collider) continue;
      const btTransform t = object->getWorldTransform() * compound->getChildTransform(i);
      btVector3 childLo, childHi;
      child->getAabb(t, childLo, childHi);
      if (!overlaps(childLo, childHi, c.lo, c.hi)) continue;
      if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        c.boxes.push_back({static_cast<const btBoxShape*>(child), t, collider});
      } else if (child->isConcave()) {
        // The region's corners in the shape's frame bound the part of it a ray can reach.
        if (meshes == c.meshes.size()) c.meshes.emplace_back();
        RayCache::Contents::Triangles& mesh = c.meshes[meshes];
        mesh.t = t;
        mesh.inverse = t.inverse();
        mesh.collider = collider;
        mesh.corners.clear();
        mesh.bounds.clear();
        TriangleCollector collect;
        collect.corners = &mesh.corners;
        collect.bounds = &mesh.bounds;
        for (int k = 0; k < 8; ++k) {
          // The bits of k pick the corner: k = 5 has bits 1 and 4 set and gives high x, low y and
          // high z.
          const btVector3 corner(k & 1 ? c.hi.x() : c.lo.x(), k & 2 ? c.hi.y() : c.lo.y(),
                                 k & 4 ? c.hi.z() : c.lo.z());
          const btVector3 local = mesh.inverse * corner;
          if (k == 0) collect.lo = collect.hi = local;
          collect.lo.setMin(local);
          collect.hi.setMax(local);
        }
        static_cast<const btConcaveShape*>(child)->processAllTriangles(&collect, collect.lo,
                                                                       collect.hi);
        // A slot that caught no triangles is not counted, so the next mesh overwrites it.
        if (!mesh.corners.empty()) ++meshes;
      } else {
        c.others.push_back({object, child, t, collider});
      }
    }
  }
  // Slots left over from a larger earlier gathering go, or raycastNear would test their old
  // triangles.
  c.meshes.resize(meshes);
}

std::optional<ShapeHit> PhysicsWorld::raycastNear(RayCache& cache, Vec3 origin, Vec3 direction,
                                                  float maxDistance, LayerMask layerMask,
                                                  const PhysicsBody* ignore) const {
  Ray ray(origin, direction, maxDistance);
  if (!ray) return std::nullopt;
  NearestRay cb = ray.callback(layerMask, false, ignore);
  btVector3 lo = cb.from, hi = cb.from;
  lo.setMin(cb.to);
  hi.setMax(cb.to);
  RayCache::Contents& c = *cache.c_;
  // The lists serve as long as the ray's box lies in the gathered region and the statics there are
  // unchanged. The question about the region is asked only when the versions differ, as comparing
  // two numbers is cheaper.
  if (!c.version || !contains(c.lo, c.hi, lo, hi) ||
      (c.version != staticVersion_ && !staticsUnchangedIn(c.version, c.lo, c.hi)))
    gather(cache, lo, hi);
  // Moved on even when the lists were kept: contents from version 7 found unchanged at version 9
  // are marked 9, so the next cast gets by with comparing numbers.
  c.version = staticVersion_;

  for (const auto& box : c.boxes)
    if (cb.takes(*box.collider)) cb.testBox(*box.shape, box.t, box.collider);
  for (const auto& mesh : c.meshes) {
    if (!cb.takes(*mesh.collider)) continue;
    TriangleRay tri(mesh.inverse * cb.from, mesh.inverse * cb.to);
    // Starting from the best fraction means that a reported triangle is nearer than everything
    // tested so far, which is why the result below is taken without comparing.
    tri.m_hitFraction = cb.best;
    btVector3 rayLo = tri.m_from, rayHi = tri.m_from;
    rayLo.setMin(tri.m_to);
    rayHi.setMax(tri.m_to);
    btVector3 corners[3];
    // bounds holds two entries per triangle and corners three: triangle 4 has bounds 8 and 9 and
    // corners 12 to 14.
    for (std::size_t k = 0, n = mesh.bounds.size() / 2; k < n; ++k) {
      if (!overlaps(mesh.bounds[2 * k], mesh.bounds[2 * k + 1], rayLo, rayHi)) continue;
      std::copy_n(mesh.corners.begin() + std::ptrdiff_t(3 * k), 3, corners);
      tri.processTriangle(corners, 0, int(k));
    }
    if (tri.hit) {
      cb.best = tri.m_hitFraction;
      cb.shape = mesh.collider;
      cb.normal = mesh.t.getBasis() * tri.normal;
    }
  }
  for (const auto& other : c.others)
    if (cb.takes(*other.collider))
      cb.testShape(*other.object, *other.shape, other.t, other.collider);

  // Moving bodies go where they like: every cast looks at the ones near the ray.
  for (PhysicsBody* body : moving_) {
    if (body == ignore || !body->inWorld_) continue;
    const btBroadphaseProxy* proxy = body->object_->getBroadphaseHandle();
    // A coarse check against the ray's box; process then applies the mask, the trigger rule and
    // the shape tests.
    if (proxy && overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi)) cb.process(proxy);
  }
  return ray.hit(cb);
}

}  // namespace engine
