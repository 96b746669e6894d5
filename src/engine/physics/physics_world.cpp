#include "engine/physics/physics_world.hpp"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/shape_data.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

PhysicsBody* bodyOf(const btCollisionObject* o) {
  return o ? static_cast<PhysicsBody*>(o->getUserPointer()) : nullptr;
}

bool moving(const PhysicsBody& b) {
  return b.type() == BodyType::Dynamic || b.type() == BodyType::Kinematic;
}

// The pair rule: triggers see moving bodies (or anything, when they ride on a moving body);
// solid pairs need at least one dynamic body; the layer matrix has the last word.
bool pairAllowed(const PhysicsWorld& world, const PhysicsBody& a, const PhysicsBody& b) {
  if (&a == &b || !a.hasEnabledShapes() || !b.hasEnabledShapes()) return false;
  const bool ta = a.type() == BodyType::Trigger, tb = b.type() == BodyType::Trigger;
  if (ta && tb) return false;
  if (ta || tb) {
    const PhysicsBody& trigger = ta ? a : b;
    const PhysicsBody& other = ta ? b : a;
    if (trigger.attachedTo() == &other) return false;
    const bool rides = trigger.attachedTo() && moving(*trigger.attachedTo());
    if (!moving(other) && !rides) return false;
  } else if (a.type() != BodyType::Dynamic && b.type() != BodyType::Dynamic) {
    return false;
  }
  return world.layersCollide(a.layer(), b.layer());
}

struct LayerFilter : btOverlapFilterCallback {
  const PhysicsWorld* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    PhysicsBody* a = bodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    PhysicsBody* b = bodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b)
      return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
             (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    return pairAllowed(*world, *a, *b);
  }
};

// Trigger volumes are tested on demand (reportTriggers), never in the solver's narrow phase.
void skipTriggerPairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                      const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT ||
      b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT)
    return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The collider behind a leaf shape of a contact or ray result.
PhysicsShape* shapeOf(const PhysicsBody* body, const btCollisionShape* leaf) {
  if (leaf)
    if (auto* s = static_cast<PhysicsShape*>(leaf->getUserPointer()); s && s->body == body)
      return s;
  // A triangle of a mesh or heightfield: the body's only enabled shape.
  PhysicsShape* only = nullptr;
  for (const auto& s : body->shapes())
    if (s->enabled) {
      if (only) return nullptr;
      only = s.get();
    }
  return only;
}

struct TriggerContacts : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* ghost;
  std::vector<std::pair<const PhysicsShape*, const PhysicsShape*>>* found;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const bool ghostFirst = w0->getCollisionObject() == ghost;
    const btCollisionObjectWrapper* tw = ghostFirst ? w0 : w1;
    const btCollisionObjectWrapper* ow = ghostFirst ? w1 : w0;
    PhysicsShape* t = shapeOf(bodyOf(tw->getCollisionObject()), tw->getCollisionShape());
    PhysicsShape* o = shapeOf(bodyOf(ow->getCollisionObject()), ow->getCollisionShape());
    if (!t || !o) return 0;
    std::pair<const PhysicsShape*, const PhysicsShape*> key{t, o};
    if (std::find(found->begin(), found->end(), key) == found->end()) found->push_back(key);
    return 0;
  }
};

// Ray queries walk the broad phase themselves and test each collider of a candidate: boxes
// exactly (Bullet's convex ray test loses precision on boxes much larger than the ray, like a
// wheel's short ray on a road plate), everything else through Bullet's single-shape test.
struct NearestRay : btBroadphaseRayCallback {
  btVector3 from, to;
  LayerMask mask = kAllLayers;
  bool hitTriggers = true;
  const PhysicsBody* ignore = nullptr;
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
      if (!collider || !(mask & (1u << (collider->layer & 31)))) continue;
      const btTransform t = object->getWorldTransform() * compound->getChildTransform(i);
      if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        testBox(static_cast<const btBoxShape&>(*child), t, collider);
        continue;
      }
      prepareForRays(*child);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      cb.m_closestHitFraction = best;
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to), object, child,
                                      t, cb);
      if (cb.hasHit() && cb.m_closestHitFraction < best) {
        best = cb.m_closestHitFraction;
        shape = collider;
        normal = cb.m_hitNormalWorld;
      }
    }
    return true;
  }

  // Slab test in the box's frame; a ray that starts inside the box does not hit it.
  void testBox(const btBoxShape& box, const btTransform& t, PhysicsShape* collider) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform inv = t.inverse();
    const btVector3 o = inv * from;
    const btVector3 d = inv.getBasis() * (to - from);
    btScalar enter = -1, leave = 1;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
      if (std::fabs(d[a]) < 1e-12f) {
        if (o[a] < -half[a] || o[a] > half[a]) return;
        continue;
      }
      btScalar t1 = (-half[a] - o[a]) / d[a], t2 = (half[a] - o[a]) / d[a];
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > enter) {
        enter = t1;
        axis = a;
      }
      leave = std::min(leave, t2);
      if (enter > leave) return;
    }
    if (axis < 0 || enter < 0 || enter >= best) return;
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0 ? -1 : 1;
    best = enter;
    shape = collider;
    normal = t.getBasis() * n;
  }
};

}  // namespace

// Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, a few megabytes
// that every world clears when it is made; a race has a few dozen touching pairs. Pools that run
// out fall back to the heap.
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

struct BulletWorld {
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btGhostPairCallback ghostPairs;
  LayerFilter filter;
};

PhysicsWorld::PhysicsWorld() : bt_(std::make_unique<BulletWorld>()) {
  layerMasks_.fill(0xffffffffu);
  bt_->filter.world = this;
  bt_->dispatcher.setNearCallback(&skipTriggerPairs);
  bt_->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&bt_->filter);
  bt_->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&bt_->ghostPairs);
  bt_->world.setGravity(toBt(gravity_));
  bt_->world.getSolverInfo().m_numIterations = 10;
  bt_->world.setInternalTickCallback(&PhysicsWorld::beforeTick, this, true);
  // Bounds of resting and static bodies are updated when they move, not every step: a race
  // scene has hundreds of static colliders.
  bt_->world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  while (!bodies_.empty()) destroyBody(bodies_.back().get());
}

std::optional<std::pair<Vec3, Vec3>> PhysicsWorld::staticBounds() const {
  std::optional<std::pair<Vec3, Vec3>> box;
  for (const auto& body : bodies_) {
    if (body->type() != BodyType::Static || !body->hasEnabledShapes() || !body->bulletBody())
      continue;
    const btCollisionObject* o = body->bulletObject();
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    const Vec3 a{lo.x(), lo.y(), lo.z()}, b{hi.x(), hi.y(), hi.z()};
    if (!box) {
      box = std::make_pair(a, b);
      continue;
    }
    box->first = {std::min(box->first.x, a.x), std::min(box->first.y, a.y),
                  std::min(box->first.z, a.z)};
    box->second = {std::max(box->second.x, b.x), std::max(box->second.y, b.y),
                   std::max(box->second.z, b.z)};
  }
  return box;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() const { return bt_->world; }

PhysicsBody* PhysicsWorld::createBody(BodyType type, const Pose& pose, int layer, float mass) {
  if (type == BodyType::Dynamic && (!(mass > 0) || !std::isfinite(mass))) {
    log::error("Rigidbody mass must be positive; using 1");
    mass = 1;
  }
  bodies_.push_back(
      std::unique_ptr<PhysicsBody>(new PhysicsBody(*this, type, pose, layer & 31, mass)));
  PhysicsBody* body = bodies_.back().get();
  addToBullet(*body);
  if (type == BodyType::Trigger) triggers_.push_back(body);
  return body;
}

void PhysicsWorld::destroyBody(PhysicsBody* body) {
  auto it =
      std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& b) { return b.get() == body; });
  if (it == bodies_.end()) return;
  for (const auto& s : body->shapes()) forgetShape(s.get());
  for (const auto& [action, owner] : std::vector(actions_))
    if (owner == body) removeAction(action);
  for (const auto& other : bodies_)
    if (other->attachedTo() == body) other->setAttachedTo(nullptr);
  removeFromBullet(*body);
  std::erase(triggers_, body);
  bodies_.erase(it);
}

void PhysicsWorld::addToBullet(PhysicsBody& body) {
  if (body.inWorld_) return;
  if (body.rigid_)
    bt_->world.addRigidBody(body.rigid_);
  else
    bt_->world.addCollisionObject(body.object_, btBroadphaseProxy::SensorTrigger,
                                  btBroadphaseProxy::AllFilter);
  body.inWorld_ = true;
  body.updateMassProperties();  // gravity is set once the body is in the world
}

void PhysicsWorld::removeFromBullet(PhysicsBody& body) {
  if (!body.inWorld_) return;
  if (body.rigid_)
    bt_->world.removeRigidBody(body.rigid_);
  else
    bt_->world.removeCollisionObject(body.object_);
  body.inWorld_ = false;
  // Whatever slept on a support that changes wakes up, so nothing is left floating.
  if (body.type() == BodyType::Static || body.type() == BodyType::Kinematic)
    for (const auto& other : bodies_)
      if (other->type() == BodyType::Dynamic && other->rigid_ && !other->rigid_->isActive())
        other->rigid_->activate(true);
}

void PhysicsWorld::refreshBody(PhysicsBody& body) {
  if (!body.inWorld_) return;
  if (btBroadphaseProxy* proxy = body.object_->getBroadphaseHandle())
    bt_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &bt_->dispatcher);
  // The pair filter depends on whether the body has shapes: re-adding re-runs it.
  removeFromBullet(body);
  addToBullet(body);
}

void PhysicsWorld::refreshAabb(PhysicsBody& body) {
  if (body.inWorld_) bt_->world.updateSingleAabb(body.object_);
}

void PhysicsWorld::forgetShape(const PhysicsShape* shape) {
  std::erase_if(inside_, [&](const auto& p) { return p.first == shape || p.second == shape; });
}

void PhysicsWorld::setGravity(Vec3 g) {
  gravity_ = g;
  bt_->world.setGravity(toBt(g));
  for (const auto& b : bodies_) b->updateMassProperties();
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  a &= 31;
  b &= 31;
  if (layersCollide(a, b) == collide) return;
  if (collide) {
    layerMasks_[a] |= 1u << b;
    layerMasks_[b] |= 1u << a;
  } else {
    layerMasks_[a] &= ~(1u << b);
    layerMasks_[b] &= ~(1u << a);
  }
  for (const auto& body : bodies_) refreshBody(*body);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  return (layerMasks_[a & 31] >> (b & 31)) & 1u;
}

void PhysicsWorld::addAction(PhysicsAction* action, PhysicsBody* body) {
  removeAction(action);
  actions_.emplace_back(action, body);
}

void PhysicsWorld::removeAction(PhysicsAction* action) {
  std::erase_if(actions_, [&](const auto& a) { return a.first == action; });
}

void PhysicsWorld::beforeTick(btDynamicsWorld* world, float dt) {
  auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
  for (const auto& [action, body] : self->actions_) action->beforeStep(dt);
}

void PhysicsWorld::step(float dt) {
  simulate(dt);
  reportTriggers();
}

void PhysicsWorld::simulate(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  for (const auto& b : bodies_) b->lastImpact_ = 0;
  bt_->world.stepSimulation(dt, 0, dt);
  for (const auto& [action, body] : actions_) action->afterStep(dt);
  collectImpacts();
  ++steps_;
}

void PhysicsWorld::collectImpacts() {
  btDispatcher* d = bt_->world.getDispatcher();
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    float total = 0;
    for (int c = 0; c < m->getNumContacts(); ++c)
      total += float(m->getContactPoint(c).getAppliedImpulse());
    if (total <= 0) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()})
      if (PhysicsBody* b = bodyOf(o)) b->lastImpact_ = std::max(b->lastImpact_, total);
  }
}

void PhysicsWorld::reportTriggers() {
  if (triggers_.empty()) {
    inside_.clear();
    return;
  }
  // Bring the broad phase up to the poses after integration, so entries are not a step late.
  bt_->world.updateAabbs();
  bt_->world.computeOverlappingPairs();
  std::vector<std::pair<const PhysicsShape*, const PhysicsShape*>> now;
  for (PhysicsBody* trigger : triggers_) {
    if (!trigger->hasEnabledShapes()) continue;
    auto* ghost = static_cast<btGhostObject*>(trigger->object_);
    TriggerContacts contacts;
    contacts.ghost = ghost;
    contacts.found = &now;
    // Copy first: the overlap list must not change while we test against it.
    std::vector<btCollisionObject*> overlapping;
    for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i)
      overlapping.push_back(ghost->getOverlappingObject(i));
    for (btCollisionObject* other : overlapping) bt_->world.contactPairTest(ghost, other, contacts);
  }
  std::vector<std::pair<const PhysicsShape*, const PhysicsShape*>> entered;
  for (const auto& p : now)
    if (std::find(inside_.begin(), inside_.end(), p) == inside_.end()) entered.push_back(p);
  inside_ = std::move(now);
  if (!triggerHandler_) return;
  for (const auto& [t, o] : entered) {
    // A handler may disable colliders; skip pairs that were forgotten meanwhile.
    if (std::find(inside_.begin(), inside_.end(), std::pair{t, o}) == inside_.end()) continue;
    triggerHandler_(*const_cast<PhysicsShape*>(t), *const_cast<PhysicsShape*>(o));
  }
}

std::optional<ShapeHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                              LayerMask layerMask, bool hitTriggers,
                                              const PhysicsBody* ignore) const {
  Vec3 dir = direction.normalized();
  if (dir.lengthSquared() == 0 || !(maxDistance > 0)) return std::nullopt;
  // Bullet needs a finite ray; 100 km is beyond any scene.
  const float length = std::min(maxDistance, 1.0e5f);
  NearestRay cb;
  cb.from = toBt(origin);
  cb.to = toBt(origin + dir * length);
  cb.mask = layerMask;
  cb.hitTriggers = hitTriggers;
  cb.ignore = ignore;
  const btVector3 delta = (cb.to - cb.from).normalized();
  for (int a = 0; a < 3; ++a) {
    cb.m_rayDirectionInverse[a] = delta[a] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / delta[a];
    cb.m_signs[a] = cb.m_rayDirectionInverse[a] < 0;
  }
  cb.m_lambda_max = delta.dot(cb.to - cb.from);
  bt_->broadphase.rayTest(cb.from, cb.to, cb);
  if (!cb.shape) return std::nullopt;
  ShapeHit hit;
  hit.shape = cb.shape;
  hit.distance = float(cb.best) * length;
  hit.point = origin + dir * hit.distance;
  hit.normal = fromBt(cb.normal.normalized());
  return hit;
}

}  // namespace engine
