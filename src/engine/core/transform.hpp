#pragma once
// Position, rotation and scale of a scene object, relative to its parent, with ordered children.
// World matrices, their inverses and world rotations are cached and recomputed only after this
// transform or an ancestor changed, by the same arithmetic, so a cached value is bit for bit what
// the walk up the parents would give. Transforms are used from the main thread only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/mat4.hpp"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    changed();
  }
  void setLocalRotation(const Quat& r) {
    localRotation_ = r.normalized();
    changed();
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    changed();
  }

  Vec3 position() const;
  Quat rotation() const;
  void setPosition(Vec3 world);
  void setRotation(const Quat& world);
  // Euler angles in degrees, each read back in 0..360.
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }
  // Scale of the object in the world (product of the local scales; rotation ignored).
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
  // Turns the forward axis toward `target` with `up` as the up hint.
  void lookAt(Vec3 target, Vec3 up = Vec3::up());

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 transformPoint(Vec3 local) const { return localToWorldMatrix().transformPoint(local); }
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformPoint(Vec3 world) const {
    return worldToLocalMatrix().transformPoint(world);
  }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

  Transform* parent() const { return parent_; }
  // Re-parents this transform (null makes it a root). With worldPositionStays the world pose is
  // kept, otherwise the local values are. Refuses (and logs) cycles.
  void setParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  // Direct child with that name (active or not), or null.
  Transform* find(std::string_view name) const;
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;
  bool isChildOf(const Transform& other) const;

  // Bumped whenever this transform's local values change (physics uses it to notice moves).
  unsigned version() const { return version_; }

  // Watchers follow the world pose of transforms from outside the scene (the physics world's
  // colliders and bodies); there is one such follower. A change that can move a watched
  // transform in the world (its own values or an ancestor's, a new parent, the layer of its
  // object) queues the transform that changed, once, when a watcher sits on it or below it.
  // The follower takes the queue and looks only below those transforms; a destroyed transform
  // leaves the queue. Adding or removing a watcher raises a flag instead, for a full look.
  void addWatcher() { countWatchers(+1); }
  void removeWatcher() { countWatchers(-1); }
  int watchers() const { return watchers_; }
  int watchersBelow() const { return watchersBelow_; }
  static bool watchedMovesPending();
  static std::vector<Transform*> takeWatchedMoves();
  static bool takeWatchersChanged();
  // A change to this object that a watcher sees (its layer, say).
  void noteWatchedChange();

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  void detachChild(Transform* child);
  void detachFromParent();
  void changed();
  void invalidateWorld() const;
  void countWatchers(int delta);
  void addToAncestors(int delta) const;

  GameObject& owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  unsigned version_ = 0;
  int watchers_ = 0;       // watchers on this transform
  int watchersBelow_ = 0;  // watchers on this transform and its descendants
  bool queued_ = false;    // in the queue of watched moves

  mutable Mat4 world_;
  mutable Mat4 worldInverse_;
  mutable Quat worldRotation_;
  mutable bool worldValid_ = false;  // each valid one implies the parent's is valid too
  mutable bool inverseValid_ = false;
  mutable bool rotationValid_ = false;
};

}  // namespace engine
