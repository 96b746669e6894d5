#pragma once
// A scene: the objects of one loaded level, menu or test, in creation order.
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/game_object.hpp"

namespace engine {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  GameObject* createObject(std::string name);
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> rootObjects() const;

  // Moves a root object with its descendants into `target` (used for persistent objects).
  void moveTree(GameObject* root, Scene& target);
  // Frees objects already marked destroyed (their moments have run).
  void removeDestroyed();

  // The first component of type T on a live object of this scene, active or not; null when
  // there is none. The answer is remembered until a component is added to or destroyed in the
  // scene or objects move in or out, so asking every frame costs a walk only after changes.
  template <class T>
  T* findComponent() const {
    const std::type_index type(typeid(T));
    for (const Found& f : found_)
      if (f.type == type) return static_cast<T*>(f.component);
    T* component = nullptr;
    for (const auto& o : objects_)
      if (!o->isDestroyed())
        if ((component = o->getComponent<T>())) break;
    found_.push_back({type, component});
    return component;
  }
  // Forgets the answers of findComponent; called on every change that can alter them.
  void componentsChanged() { found_.clear(); }

  // Services: plain objects the scene owns for its components, at most one of each type, made
  // by whoever sets the scene up and found by type. They are destroyed with the scene, after
  // its objects, so a component may use one until its own end. Making one again replaces it.
  template <class T, class... Args>
  T& emplaceService(Args&&... args) {
    auto made = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *made;
    for (auto& [type, service] : services_)
      if (type == std::type_index(typeid(T))) {
        service = std::move(made);
        return ref;
      }
    services_.emplace_back(std::type_index(typeid(T)), std::move(made));
    return ref;
  }
  // The scene's service of type T, or null.
  template <class T>
  T* service() const {
    for (const auto& [type, service] : services_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(service.get());
    return nullptr;
  }

 private:
  std::string name_;
  // Declared before the objects, so it is destroyed after them.
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  struct Found {
    std::type_index type;
    void* component;  // a T*, or null
  };
  mutable std::vector<Found> found_;
};

}  // namespace engine
