#pragma once
// The base of every component. A component lives on one scene object and acts at fixed moments;
// the engine calls the virtual hooks below, in the frame order documented in engine.hpp.
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

#include "engine/core/assert.hpp"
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

// The per-frame moments a component type may override. The frame loop keeps one list per moment
// of the components that override it and can take part, so a pass never looks at the rest.
enum ComponentHook : std::uint8_t {
  kHookUpdate = 1 << 0,
  kHookFixedUpdate = 1 << 1,
  kHookLateUpdate = 1 << 2,
  kHookGui = 1 << 3,
  kAllHooks = kHookUpdate | kHookFixedUpdate | kHookLateUpdate | kHookGui,
};

class Component : public Referenceable {
 public:
  Component() = default;
  virtual ~Component();

  GameObject& gameObject() const {
    VELMORINE_ASSERT(owner_, "a component used before it is added to an object");
    return *owner_;
  }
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
  std::uint64_t serial_ = 0;        // creation order; the passes run in it
  std::uint8_t hooks_ = kAllHooks;  // the per-frame moments this type overrides
  std::uint8_t listed_ = 0;         // the pass lists that hold it
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // onEnable ran and onDisable has not yet
  bool destroyed_ = false;
  bool live_ = false;  // started, enabled, on an active object, not destroyed: takes part
};

namespace detail {
// True when T takes the moment unchanged from Component. When the member cannot be named from
// here (overloaded, private), T counts as overriding it: a needless call is harmless, a missed
// one is not.
template <class T>
concept InheritsUpdate = std::is_same_v<decltype(&T::update), void (Component::*)()>;
template <class T>
concept InheritsFixedUpdate = std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
template <class T>
concept InheritsLateUpdate = std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
template <class T>
concept InheritsOnGui = std::is_same_v<decltype(&T::onGui), void (Component::*)()>;
}  // namespace detail

// The per-frame moments component type T overrides.
template <class T>
constexpr std::uint8_t componentHooks() {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<std::uint8_t>((detail::InheritsUpdate<T> ? 0 : kHookUpdate) |
                                   (detail::InheritsFixedUpdate<T> ? 0 : kHookFixedUpdate) |
                                   (detail::InheritsLateUpdate<T> ? 0 : kHookLateUpdate) |
                                   (detail::InheritsOnGui<T> ? 0 : kHookGui));
}

}  // namespace engine
