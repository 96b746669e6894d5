#pragma once
// Scene objects: name, tag, layer, active flag, transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/transform.hpp"

namespace engine {

class Scene;

class GameObject : public Referenceable {
 public:
  // Creates an active root object in the active scene.
  static GameObject* create(std::string name = "GameObject");
  // Destruction is deferred to the end of the frame; the object and its children stop taking
  // part at once (look-ups skip them, their components get no further calls).
  static void destroy(GameObject* object);
  static void destroy(Component* component);
  // First active object with this name, in creation order (null when none). A name with '/'
  // is a path: an object named like its first part, then its children by name.
  static GameObject* find(std::string_view name);
  static GameObject* findWithTag(std::string_view tag);
  static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

  GameObject(Scene& scene, std::string name);
  ~GameObject();

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) {
    layer_ = layer;
    transform_.noteWatchedChange();
  }

  bool activeSelf() const { return activeSelf_; }
  // Its own flag and every ancestor's set. Kept up to date on every change of an active flag or
  // a parent, so reading it costs nothing.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  bool isDestroyed() const { return destroyed_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned), componentHooks<T>());
    return ref;
  }

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->isDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->isDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }

  // This object first, then its ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().template getComponent<T>()) return c;
    return nullptr;
  }

  // This object first, then its descendants depth first (inactive ones only when asked).
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* c = getComponent<T>()) return c;
    for (Transform* child : transform_.children())
      if (auto* c = child->gameObject().template getComponentInChildren<T>(includeInactive))
        return c;
    return nullptr;
  }

  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // This object and all its descendants, depth first, parents before children.
  std::vector<GameObject*> hierarchy();

  // Calls onMessage(name) on every component; logs an error when none handles it.
  bool sendMessage(std::string_view name);
  // Delivers a trigger entry to every live component of this object.
  void sendTriggerEnter(const TriggerEnter& event);
  // Keeps this root object (with its children) alive across scene loads.
  void dontDestroyOnLoad();
  bool isPersistent() const { return persistent_; }

 private:
  friend class Transform;
  friend class Scene;
  friend class Engine;

  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (destroyed_ || (!includeInactive && !activeInHierarchy())) return;
    for (auto* c : getComponents<T>()) out.push_back(c);
    for (Transform* child : transform_.children())
      child->gameObject().collectInChildren<T>(out, includeInactive);
  }

  void attach(std::unique_ptr<Component> component, std::uint8_t hooks);
  // Brings the cached activeInHierarchy of this object and its descendants in line with their
  // flags and parents, before any moment of the change runs.
  void refreshActiveInHierarchy();
  // Runs the enable/disable moments after a change that may have changed activeInHierarchy.
  void onHierarchyActivityMaybeChanged(bool wasActive);
  void propagateActivity(bool nowActive);
  void markDestroyed();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // a new object is an active root
  bool destroyed_ = false;         // marked: takes no further part
  bool dead_ = false;              // its moments have run; memory goes with the scene sweep
  bool persistent_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
