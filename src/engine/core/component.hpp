#pragma once
// The base of every component. A component lives on one scene object and acts at fixed moments;
// the engine calls the virtual hooks below, in the frame order documented in engine.hpp.
#include <functional>
#include <string_view>

#include "engine/core/coroutine.hpp"
#include "engine/core/ref.hpp"

namespace engine {

class GameObject;
class Transform;

// A collider entering a trigger volume: the entering collider component, its object and the
// root object of its hierarchy.
struct TriggerEnter {
  class Component* collider = nullptr;
  GameObject* object = nullptr;
  GameObject* root = nullptr;
};

using InvokeId = unsigned long;

class Component : public Referenceable {
 public:
  Component() = default;
  virtual ~Component();

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy, and not being destroyed.
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return destroyed_; }

  // --- moments ---
  virtual void awake() {}        // at creation (deferred until the object is first active)
  virtual void onEnable() {}     // each time it becomes enabled and active
  virtual void onDisable() {}    // each time it stops being enabled and active
  virtual void start() {}        // once, before its first frame or physics step
  virtual void update() {}       // each frame
  virtual void fixedUpdate() {}  // each physics step
  virtual void lateUpdate() {}   // after the frame's work
  virtual void onGui() {}        // the immediate-mode GUI pass
  virtual void onTriggerEnter(const TriggerEnter&) {}
  virtual void onDestroy() {}
  // A message by name sent to the object; return true when handled.
  virtual bool onMessage(std::string_view /*name*/) { return false; }

  // --- scheduling, in game time; owned by this component ---
  InvokeId invoke(std::function<void()> fn, float delay);
  InvokeId invokeRepeating(std::function<void()> fn, float delay, float interval);
  void cancelInvoke(InvokeId id);
  void cancelInvokes();
  void startCoroutine(Coroutine coroutine);
  void stopCoroutines();

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // onEnable ran and onDisable has not yet
  bool destroyed_ = false;
};

}  // namespace engine
