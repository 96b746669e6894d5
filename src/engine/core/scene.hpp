#pragma once
// A scene: the objects of one loaded level, menu or test, in creation order.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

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

 private:
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
};

}  // namespace engine
