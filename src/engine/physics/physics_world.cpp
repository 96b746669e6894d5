#include "engine/physics/physics_world.hpp"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/shape_data.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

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

// Bullet's world, except that the walks of each step over awake objects (the bounds update, also
// run by each trigger report, and the kinematic bodies' note) visit only the objects that can be
// awake, in the world's order, rather than asking each of the scene's hundreds of static bodies
// whether it is: a static body sleeps from the moment it joins the world and nothing wakes it
// (its pose changes update its bounds themselves).
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void addWakeable(btCollisionObject* object) {
    wakeable_.push_back(object);
    inOrder_ = false;
  }
  void removeWakeable(btCollisionObject* object) {
    std::erase(wakeable_, object);
    inOrder_ = false;  // any removal: the world moves its last object into the gap
  }

  void updateAabbs() override {
    if (getForceUpdateAllAabbs()) {
      btDiscreteDynamicsWorld::updateAabbs();
      return;
    }
    if (!inOrder_) {
      std::sort(wakeable_.begin(), wakeable_.end(), [](const auto* a, const auto* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
      });
      inOrder_ = true;
    }
    for (btCollisionObject* object : wakeable_)
      if (object->isActive()) updateSingleAabb(object);
  }

  // Each step starts by noting where the awake kinematic bodies are, so their velocities can be
  // told afterwards; a static body is never one. Each body's note is its own: order is no matter.
  void saveKinematicState(btScalar timeStep) override {
    for (btCollisionObject* object : wakeable_)
      if (btRigidBody* body = btRigidBody::upcast(object);
          body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
        body->saveKinematicState(timeStep);
  }

 private:
  std::vector<btCollisionObject*> wakeable_;  // in the world: every object but static bodies
  bool inOrder_ = true;
};

struct BulletWorld {
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  StepWorld world{&dispatcher, &broadphase, &solver, &config};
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
btDbvtBroadphase& PhysicsWorld::broadphase() const { return bt_->broadphase; }

void PhysicsWorld::staticsChanged(const PhysicsBody& body) {
  if (body.type() != BodyType::Static || !body.inWorld_) return;
  const btBroadphaseProxy* proxy = body.object_->getBroadphaseHandle();
  if (!proxy) return;
  StaticChange& change = staticChanges_[++staticVersion_ % staticChanges_.size()];
  change.version = staticVersion_;
  change.lo = fromBt(proxy->m_aabbMin);
  change.hi = fromBt(proxy->m_aabbMax);
}

bool PhysicsWorld::staticsUnchangedIn(std::uint64_t version, const btVector3& lo,
                                      const btVector3& hi) const {
  if (staticVersion_ - version >= staticChanges_.size()) return false;  // forgotten
  for (std::uint64_t v = version + 1; v <= staticVersion_; ++v) {
    const StaticChange& change = staticChanges_[v % staticChanges_.size()];
    if (change.lo.x <= hi.x() && change.hi.x >= lo.x() && change.lo.y <= hi.y() &&
        change.hi.y >= lo.y() && change.lo.z <= hi.z() && change.hi.z >= lo.z())
      return false;
  }
  return true;
}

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
  if (type == BodyType::Dynamic || type == BodyType::Kinematic) moving_.push_back(body);
  return body;
}

void PhysicsWorld::destroyBody(PhysicsBody* body) {
  auto it =
      std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& b) { return b.get() == body; });
  if (it == bodies_.end()) return;
  for (const auto& s : body->shapes()) forgetShape(s.get());
  for (const auto& [action, owner] : std::vector(actions_))
    if (owner == body) removeAction(action);
  if (body->riders_ > 0)
    for (const auto& other : bodies_)
      if (other->attachedTo() == body) other->setAttachedTo(nullptr);
  if (body->attachedTo_) --body->attachedTo_->riders_;
  removeFromBullet(*body);
  std::erase(triggers_, body);
  std::erase(moving_, body);
  bodies_.erase(it);
}

void PhysicsWorld::addToBullet(PhysicsBody& body) {
  if (body.inWorld_) return;
  if (body.rigid_)
    bt_->world.addRigidBody(body.rigid_);
  else
    bt_->world.addCollisionObject(body.object_, btBroadphaseProxy::SensorTrigger,
                                  btBroadphaseProxy::AllFilter);
  if (body.type() != BodyType::Static) bt_->world.addWakeable(body.object_);
  // Bullet recomputes the bounds of every awake object each step; a trigger that rides on
  // nothing only moves when its pose is set (which updates its bounds), so it may sleep like the
  // static bodies do. Its entries are still found: the broad phase pairs it with whatever moves.
  if (!body.rigid_)
    body.object_->forceActivationState(body.attachedTo() ? ACTIVE_TAG : ISLAND_SLEEPING);
  body.inWorld_ = true;
  staticsChanged(body);         // where it is now
  body.updateMassProperties();  // gravity is set once the body is in the world
}

void PhysicsWorld::removeFromBullet(PhysicsBody& body) {
  if (!body.inWorld_) return;
  staticsChanged(body);  // where it was
  if (body.rigid_)
    bt_->world.removeRigidBody(body.rigid_);
  else
    bt_->world.removeCollisionObject(body.object_);
  bt_->world.removeWakeable(body.object_);
  body.inWorld_ = false;
  // Whatever slept on a support that changes wakes up, so nothing is left floating.
  if (body.type() == BodyType::Static || body.type() == BodyType::Kinematic)
    for (PhysicsBody* other : moving_)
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
  if (!body.inWorld_) return;
  staticsChanged(body);  // where it was
  bt_->world.updateSingleAabb(body.object_);
  staticsChanged(body);  // where it is now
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
  // Masked to 0..31 above.
  const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
  if (collide) {
    layerMasks_[ia] |= 1u << b;
    layerMasks_[ib] |= 1u << a;
  } else {
    layerMasks_[ia] &= ~(1u << b);
    layerMasks_[ib] &= ~(1u << a);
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
    overlapping.reserve(static_cast<std::size_t>(ghost->getNumOverlappingObjects()));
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

}  // namespace engine
