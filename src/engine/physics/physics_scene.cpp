/*
 * Keeps the physics world and the scene's transforms in step, in both directions. syncIn carries
 * the scene into the world: marked colliders are attached, bodies whose transforms were changed
 * from outside are teleported, and followMoved moves the shapes below moved transforms. step runs
 * syncIn, simulates, lets syncOut write the simulated poses back, and reports triggers last. Both
 * directions rely on the hashes from chainVersion, stored per body and collider, to tell what
 * changed since the last look. The Physics functions at the end are a thin front over the single
 * PhysicsScene.
 */
#include "engine/physics/physics_scene.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/render_poses.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"

namespace engine {

unsigned long long chainVersion(const Transform& t, const Transform* stop) {
  unsigned long long h = 1469598103934665603ull;
  // Each level mixes in its parent's address as well as its version, so hanging a transform
  // elsewhere changes the result. When t is stop itself, nothing is mixed in and the start value
  // comes back.
  for (const Transform* x = &t; x && x != stop; x = x->parent()) {
    h = (h ^ x->version()) * 1099511628211ull;
    h = (h ^ reinterpret_cast<std::uintptr_t>(x->parent())) * 1099511628211ull;
  }
  return h;
}

namespace {

Pose worldPose(const Transform& t) { return {t.position(), t.rotation()}; }

// The collider's pose in its rigidbody's frame, with the shape's centre offset applied.
Pose localPose(const Transform& collider, const Transform& body, Vec3 offset) {
  const Pose w = worldPose(collider), b = worldPose(body);
  const Quat inv = b.rotation.inverse();
  const Quat rot = inv * w.rotation;
  // For unrotated transforms with the body at (10, 0, 0), the collider at (10, 1, 0) and an offset
  // of (0, 0.5, 0), the position is (0, 1.5, 0).
  return {inv * (w.position - b.position) + rot * offset, rot};
}

}  // namespace

Rigidbody* PhysicsScene::liveRigidbodyAbove(Transform& t) const {
  // Only an object holding a live body can answer, and those are few (the cars) while colliders
  // are thousands, some objects holding hundreds: asking every ancestor for its components would
  // cost each collider a scan of its siblings.
  for (Transform* x = &t; x; x = x->parent()) {
    const bool holdsBody = std::any_of(bodies_.begin(), bodies_.end(), [x](const Rigidbody* rb) {
      return rb->body() && &rb->transform() == x;
    });
    if (!holdsBody) continue;
    if (auto* rb = x->gameObject().getComponent<Rigidbody>(); rb && rb->body()) return rb;
  }
  return nullptr;
}

PhysicsScene& PhysicsScene::instance() {
  static PhysicsScene* scene = new PhysicsScene();  // never released: components outlive statics
  return *scene;
}

PhysicsScene::PhysicsScene() {
  world_.setTriggerHandler([this](PhysicsShape& t, PhysicsShape& o) { deliver(t, o); });
}

void PhysicsScene::install() {
  if (installed_) return;
  installed_ = true;
  Engine::instance().addModule(this);
}

void PhysicsScene::addRigidbody(Rigidbody* body) {
  install();
  if (std::find(bodies_.begin(), bodies_.end(), body) != bodies_.end()) return;
  bodies_.push_back(body);
  body->transform().addWatcher();
}

void PhysicsScene::removeRigidbody(Rigidbody* body) {
  if (std::erase(bodies_, body) > 0) body->transform().removeWatcher();
  RenderPoses::forget(body->transform());
}

void PhysicsScene::addCollider(Collider* collider) {
  install();
  if (colliders_.add(collider)) {
    collider->transform().addWatcher();
    // The number only grows, so sorting by it in followMoved gives back the order of adding.
    collider->followOrder_ = ++followOrder_;
    collidersOn_[&collider->transform()].push_back(collider);
  }
  // Has to follow the add above, since markDirty ignores colliders that are not registered.
  markDirty(collider);
}

void PhysicsScene::removeCollider(Collider* collider) {
  if (colliders_.remove(collider)) {
    collider->transform().removeWatcher();
    const auto on = collidersOn_.find(&collider->transform());
    // The entry must exist, as addCollider filed the collider under this transform. Emptied
    // entries are erased, so the map holds only transforms with colliders.
    std::erase(on->second, collider);
    if (on->second.empty()) collidersOn_.erase(on);
  }
  dirty_.remove(collider);
}

void PhysicsScene::markDirty(Collider* collider) {
  if (colliders_.contains(collider)) dirty_.add(collider);
}

void PhysicsScene::attach(Collider& c) {
  c.detach();
  if (!c.isActiveAndEnabled()) return;
  Transform& t = c.transform();
  const Vec3 scale = t.lossyScale();
  const std::optional<ShapeDesc> desc = c.shapeDesc(scale);
  c.seenScale_ = scale;
  c.layer_ = c.gameObject().layer() & 31;
  if (!desc) return;
  const Vec3 offset = engine::scale(c.center, scale);
  Rigidbody* rb = liveRigidbodyAbove(t);
  // A trigger gets a body of its own even below a rigidbody, while a solid collider gets one only
  // when no live rigidbody is above it.
  if (c.isTrigger || !rb) {
    c.ownBody_ = world_.createBody(c.isTrigger ? BodyType::Trigger : BodyType::Static, worldPose(t),
                                   c.layer_);
    c.ownBody_->user = &c;
    c.shape_ = c.ownBody_->addShape(*desc, {offset, {}}, c.layer_, &c);
    // addShape can refuse the description; the new body would then stay empty, so it is destroyed
    // at once.
    if (!c.shape_) {
      world_.destroyBody(c.ownBody_);
      c.ownBody_ = nullptr;
      return;
    }
    if (rb) c.ownBody_->setAttachedTo(rb->body());
    c.seenVersion_ = chainVersion(t);
  } else {
    c.shape_ = rb->body()->addShape(*desc, localPose(t, rb->transform(), offset), c.layer_, &c);
    if (!c.shape_) return;
    // Stops below the rigidbody: the body carries the shape along, so its own motion must not
    // count as a move of the collider within it.
    c.seenVersion_ = chainVersion(t, &rb->transform());
  }
  c.shape_->surface = c.surface;
  c.rigidbody_ = rb;
  // The component may replace its body while staying the same object, and this number lets follow
  // notice that.
  c.rigidbodyGeneration_ = rb ? rb->bodyGeneration() : 0;
}

void PhysicsScene::syncIn() {
  // Ray casts sync as well, several times a frame: most find nothing new since the last sync.
  if (dirty_.empty() && !bodiesUnchecked_ && !Transform::watchedMovesPending()) return;
  bodiesUnchecked_ = false;
  // Copied and cleared before attaching, so a collider marked meanwhile stays marked for the next
  // sync.
  std::vector<Collider*> dirty = dirty_.items();
  dirty_.clear();
  for (Collider* c : dirty) attach(*c);
  for (Rigidbody* rb : bodies_) {
    if (!rb->body_) continue;
    const int layer = rb->gameObject().layer() & 31;
    if (layer != rb->layer_) {
      rb->layer_ = layer;
      rb->body_->setLayer(layer);
    }
    const unsigned long long v = chainVersion(rb->transform());
    // syncOut stores the version after its own writes, so a difference here means that something
    // other than the body's own simulation changed the transform or an ancestor.
    if (v == rb->syncedVersion_) continue;
    rb->body_->setPose(worldPose(rb->transform()));  // moved by game code: teleport
    rb->syncedVersion_ = v;
  }
  followMoved();
}

bool PhysicsScene::followMoved() {
  const bool everything = Transform::takeWatchersChanged();
  const std::vector<Transform*> moved = Transform::takeWatchedMoves();
  if (moved.empty() && !everything) return false;
  if (everything) {
    // Indices, not iterators: a re-attach never adds colliders, but stay safe anyway.
    const std::vector<Collider*>& colliders = colliders_.items();
    for (std::size_t i = 0; i < colliders.size(); ++i) follow(*colliders[i]);
    return true;
  }
  // The colliders at or below the moved transforms, in the order they were added, as a sweep
  // over all of them would take them (a re-attached body goes to the end of the world's list).
  std::vector<Collider*> below;
  std::vector<Transform*> stack(moved.begin(), moved.end());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    if (t->watchers() > 0)
      if (const auto on = collidersOn_.find(t); on != collidersOn_.end())
        below.insert(below.end(), on->second.begin(), on->second.end());
    for (Transform* child : t->children())
      if (child->watchersBelow() > 0) stack.push_back(child);
  }
  std::sort(below.begin(), below.end(),
            [](const Collider* a, const Collider* b) { return a->followOrder_ < b->followOrder_; });
  // When a parent and its child both moved, the child's colliders are collected twice. Each order
  // number belongs to one collider, so the sort has put the copies side by side.
  below.erase(std::unique(below.begin(), below.end()), below.end());
  for (Collider* c : below) follow(*c);
  return true;
}

void PhysicsScene::follow(Collider& c) {
  // Without a shape there is nothing to move; such a collider waits until markDirty brings it to
  // attach.
  if (!c.shape_) return;
  Transform& t = c.transform();
  const int layer = c.gameObject().layer() & 31;
  if (layer != c.layer_) {
    c.layer_ = layer;
    c.shape_->layer = layer;
    if (c.ownBody_) c.ownBody_->setLayer(layer);
  }
  Rigidbody* rb = c.rigidbody_.get();
  // The shape lived in a rigidbody's body that has gone or been replaced, for example when
  // generation 2 was stored and 3 is found. Colliders with a body of their own are not concerned.
  const bool bodyGone =
      !c.ownBody_ && (!rb || !rb->body() || rb->bodyGeneration() != c.rigidbodyGeneration_);
  if (bodyGone) {
    c.shape_ = nullptr;  // it went with the old body
    attach(c);
    return;
  }
  const unsigned long long v = c.ownBody_ ? chainVersion(t) : chainVersion(t, &rb->transform());
  if (v == c.seenVersion_) return;
  PhysicsBody* body = c.ownBody_ ? c.ownBody_ : rb->body();
  if (const Vec3 scale = t.lossyScale(); !(scale == c.seenScale_)) {
    // Resized in place, so a trigger keeps knowing what is inside it.
    const std::optional<ShapeDesc> desc = c.shapeDesc(scale);
    // A shape that cannot be resized in place is built anew by attach, which also stores the new
    // scale.
    if (!desc || !body->reshape(c.shape_, *desc)) {
      attach(c);
      return;
    }
    c.seenScale_ = scale;
  }
  c.seenVersion_ = v;
  const Vec3 offset = engine::scale(c.center, c.seenScale_);
  if (c.ownBody_) {
    c.ownBody_->setShapeLocalPose(c.shape_, {offset, {}});
    c.ownBody_->setPose(worldPose(t));
  } else {
    rb->body()->setShapeLocalPose(c.shape_, localPose(t, rb->transform(), offset));
  }
}

void PhysicsScene::syncOut() {
  // A window run draws each body between its pose before and after this step.
  const bool interpolate = RenderPoses::enabled();
  const double stepTime = interpolate ? double(Time::time()) : 0;
  for (Rigidbody* rb : bodies_) {
    // A kinematic body takes its pose from the transform in syncIn, so nothing is written back for
    // it.
    if (!rb->body_ || rb->kinematic_) continue;
    const Pose p = rb->body_->pose();
    Transform& t = rb->transform();
    const RenderPoses::Pose before{t.position(), t.rotation()};
    if (rb->syncedVersion_ == chainVersion(t) && p == rb->lastPose_) {  // asleep
      if (interpolate) RenderPoses::stepped(t, before, before, stepTime);
      continue;
    }
    t.setPosition(p.position);
    t.setRotation(p.rotation);
    rb->lastPose_ = p;
    // Read after both writes; an earlier value would make the next syncIn take this step's own
    // motion for a teleport.
    rb->syncedVersion_ = chainVersion(t);
    if (interpolate) RenderPoses::stepped(t, before, {t.position(), t.rotation()}, stepTime);
  }
}

void PhysicsScene::step(float dt) {
  syncIn();
  world_.simulate(dt);
  syncOut();
  // A body below a moved one is teleported by the next sync, as the sweep of bodies runs there.
  if (followMoved()) bodiesUnchecked_ = true;
  // Comes last so that handlers find the transforms already where this step left them.
  world_.reportTriggers();
}

void PhysicsScene::deliver(PhysicsShape& trigger, PhysicsShape& other) {
  auto* t = static_cast<Collider*>(trigger.user);
  auto* o = static_cast<Collider*>(other.user);
  if (!t || !o || !t->isActiveAndEnabled()) return;
  TriggerEnter event{o, &o->gameObject(), &o->transform().root().gameObject()};
  t->gameObject().sendTriggerEnter(event);
}

// --- the facade ---

namespace {

std::optional<RaycastHit> castInto(PhysicsScene& scene, Vec3 origin, Vec3 direction,
                                   float maxDistance, LayerMask mask, bool hitTriggers) {
  auto hit = scene.world().raycast(origin, direction, maxDistance, mask, hitTriggers);
  // The nearest hit decides: if its shape has no component, the cast reports nothing rather than
  // looking behind it.
  if (!hit || !hit->shape->user) return std::nullopt;
  auto* collider = static_cast<Collider*>(hit->shape->user);
  RaycastHit out;
  out.collider = collider;
  out.gameObject = &collider->gameObject();
  out.rigidbody = collider->attachedRigidbody();
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  return out;
}

}  // namespace

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           LayerMask mask, bool hitTriggers) {
  PhysicsScene& scene = PhysicsScene::instance();
  // Brings in moves made since the last sync, so the ray meets objects where their transforms are
  // now.
  scene.syncIn();
  return castInto(scene, origin, direction, maxDistance, mask, hitTriggers);
}

std::optional<RaycastHit> Physics::raycastAsStepped(Vec3 origin, Vec3 direction, float maxDistance,
                                                    LayerMask mask, bool hitTriggers) {
  // No sync here: the ray meets the world as the last sync or step left it, so transforms changed
  // since then do not count.
  return castInto(PhysicsScene::instance(), origin, direction, maxDistance, mask, hitTriggers);
}

Vec3 Physics::gravity() { return PhysicsScene::instance().world().gravity(); }
void Physics::setGravity(Vec3 g) { PhysicsScene::instance().world().setGravity(g); }
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
  PhysicsScene::instance().world().setLayerCollision(a, b, !ignore);
}
void Physics::ignoreLayerCollision(std::string_view a, std::string_view b, bool ignore) {
  const int la = Layers::index(a), lb = Layers::index(b);
  if (la < 0 || lb < 0) return;  // no free layer: logged by Layers
  ignoreLayerCollision(la, lb, ignore);
}
bool Physics::getIgnoreLayerCollision(int a, int b) {
  return !PhysicsScene::instance().world().layersCollide(a, b);
}
void Physics::syncTransforms() { PhysicsScene::instance().syncIn(); }

std::optional<std::pair<Vec3, Vec3>> Physics::staticBounds() {
  // Static colliders still waiting to be attached would otherwise be left out of the bounds.
  syncTransforms();
  return world().staticBounds();
}
void Physics::step(float dt) { PhysicsScene::instance().step(dt); }
void Physics::install() { PhysicsScene::instance().install(); }
PhysicsWorld& Physics::world() { return PhysicsScene::instance().world(); }

}  // namespace engine
