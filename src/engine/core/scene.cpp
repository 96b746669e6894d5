/*
 * Owns the objects through one list, adding new and moved ones at the end, and hands out raw
 * pointers that last until the object is freed.
 */
#include "engine/core/scene.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"

namespace engine {

Scene::~Scene() {
  // Children reference parents; clear links first so destruction order does not matter.
  for (auto& o : objects_) {
    o->transform().children_.clear();
    o->transform().parent_ = nullptr;
  }
  objects_.clear();
}

GameObject* Scene::createObject(std::string name) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  return objects_.back().get();
}

std::vector<GameObject*> Scene::rootObjects() const {
  std::vector<GameObject*> roots;
  // Destroyed objects stay listed until removeDestroyed, hence the second test.
  for (auto& o : objects_)
    if (!o->transform().parent() && !o->isDestroyed()) roots.push_back(o.get());
  return roots;
}

void Scene::moveTree(GameObject* root, Scene& target) {
  // Either scene may remember a findComponent answer, even a null, that the move makes wrong.
  componentsChanged();
  target.componentsChanged();
  for (GameObject* o : root->hierarchy()) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; });
    if (it == objects_.end()) continue;
    o->scene_ = &target;
    // Only the owning pointer moves, so the object keeps its address; the slot erased next is
    // already null.
    target.objects_.push_back(std::move(*it));
    objects_.erase(it);
  }
}

void Scene::removeDestroyed() {
  std::erase_if(objects_, [](auto& o) { return o->dead_; });
}

}  // namespace engine
