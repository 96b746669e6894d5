/*
 * Keeps local values as the truth and derives world poses on demand. A setter ends in changed(),
 * which bumps the version, queues the transform if a watcher sits at or below it, and marks the
 * cached world values stale down the tree; getters later refill them through the parents. Each
 * transform also holds a watcher count for its whole subtree, so code that changes parent_ must
 * move that count between the old and new ancestors.
 */
#include "engine/core/transform.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

// What the follower of watched transforms has not seen yet (see Transform::addWatcher). Never
// released: transforms of objects that outlive statics leave it as they go.
std::vector<Transform*>& watchedMoves() {
  static auto* moves = new std::vector<Transform*>();
  return *moves;
}
// Raised by countWatchers() and lowered when the follower takes it.
bool watchersChanged = false;

}  // namespace

Transform::~Transform() {
  if (queued_) std::erase(watchedMoves(), this);
}

bool Transform::watchedMovesPending() { return watchersChanged || !watchedMoves().empty(); }

std::vector<Transform*> Transform::takeWatchedMoves() {
  // Clearing the flags lets a transform queue again on its next move.
  for (Transform* t : watchedMoves()) t->queued_ = false;
  return std::exchange(watchedMoves(), {});
}

bool Transform::takeWatchersChanged() { return std::exchange(watchersChanged, false); }

// The subtree count makes this cheap for unwatched transforms, and queued_ keeps a transform from
// entering the list twice.
void Transform::noteWatchedChange() {
  if (watchersBelow_ == 0 || queued_) return;
  queued_ = true;
  watchedMoves().push_back(this);
}

void Transform::changed() {
  ++version_;
  noteWatchedChange();
  invalidateWorld();
}

void Transform::invalidateWorld() const {
  // A stale cache has stale caches below it (a child's world is only ever computed from its
  // parent's), so the walk stops there.
  if (!worldValid_ && !rotationValid_) return;
  // Either flag is enough to go on, as rotation() can fill its cache while the matrix is still
  // stale. The inverse needs no test of its own, since computing it also makes the matrix valid.
  worldValid_ = inverseValid_ = rotationValid_ = false;
  for (const Transform* c : children_) c->invalidateWorld();
}

void Transform::countWatchers(int delta) {
  watchers_ += delta;
  watchersBelow_ += delta;
  addToAncestors(delta);
  watchersChanged = true;
}

// Follows parent_ and leaves this transform out, so it must run while parent_ still points to the
// chain to be adjusted.
void Transform::addToAncestors(int delta) const {
  if (delta == 0) return;
  for (Transform* p = parent_; p; p = p->parent_) p->watchersBelow_ += delta;
}

void Transform::detachFromParent() {
  if (!parent_) return;
  // With 3 watchers in this subtree, each ancestor's count drops by 3; after parent_ is cleared
  // they could no longer be reached.
  addToAncestors(-watchersBelow_);
  parent_->detachChild(this);
  parent_ = nullptr;
  changed();
}

// Goes through the parent's matrix, so this transform's own matrix is not computed.
Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->localToWorldMatrix().transformPoint(localPosition_);
}

Quat Transform::rotation() const {
  if (!rotationValid_) {
    // Marked valid at the root as well, so that invalidation from there reaches the children.
    worldRotation_ = parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
    rotationValid_ = true;
  }
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = scale(s, p->localScale_);
  return s;
}

void Transform::setPosition(Vec3 world) {
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

// World rotation is parent times local, so the parent's inverse goes on the left.
void Transform::setRotation(const Quat& world) {
  setLocalRotation(parent_ ? parent_->rotation().inverse() * world : world);
}

void Transform::lookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
  if (d.lengthSquared() < 1e-12f) return;
  setRotation(Quat::lookRotation(d, up));
}

Mat4 Transform::localToWorldMatrix() const {
  if (!worldValid_) {
    const Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
    // The recursion validates the ancestors first, which keeps the rule invalidateWorld() relies
    // on: a valid child has a valid parent.
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    worldValid_ = true;
  }
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
  if (!inverseValid_) {
    worldInverse_ = localToWorldMatrix().inverse();
    inverseValid_ = true;
  }
  return worldInverse_;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so parenting a transform to itself is refused too.
  for (Transform* p = parent; p; p = p->parent_) {
    if (p == this) {
      log::error("cannot make \"" + owner_.name() + "\" a child of its own descendant");
      return;
    }
  }
  // The world pose and activity must be read before parent_ changes, as they depend on the old
  // ancestors.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  bool wasActive = owner_.activeInHierarchy();
  // An object lives in the scene of its hierarchy (a child of a persistent object persists).
  if (parent && &parent->gameObject().scene() != &owner_.scene())
    owner_.scene().moveTree(&owner_, parent->gameObject().scene());
  // The subtree's watchers leave the old ancestors here and join the new ones once parent_ is set.
  addToAncestors(-watchersBelow_);
  if (parent_) parent_->detachChild(this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  addToAncestors(watchersBelow_);
  invalidateWorld();
  if (worldPositionStays) {
    setPosition(worldPos);
    setRotation(worldRot);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    // World scale 4 under a parent scale of 2 gives local 2; on an axis where the parent's scale
    // is 0 the world value is used as it is.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    setLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
  }
  changed();
  owner_.refreshActiveInHierarchy();
  owner_.onHierarchyActivityMaybeChanged(wasActive);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

// The first match in child order wins.
Transform* Transform::find(std::string_view name) const {
  for (Transform* c : children_)
    if (c->owner_.name() == name && !c->owner_.isDestroyed()) return c;
  return nullptr;
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

// True for the transform itself as well.
bool Transform::isChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// Keeps the order of the remaining children and leaves the child's parent_ for the caller to
// update.
void Transform::detachChild(Transform* child) { std::erase(children_, child); }

}  // namespace engine
