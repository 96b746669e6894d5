#pragma once
// The live, enabled instances of one component type in creation order, so the renderer can walk
// cameras, renderers and lights without scanning the scene.
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class ComponentList {
 public:
  static const std::vector<T*>& all() { return items(); }
  static void add(T* c) {
    auto& v = items();
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  }
  static void remove(T* c) { std::erase(items(), c); }

 private:
  // Never freed: components may still unregister while static objects are torn down at exit.
  static std::vector<T*>& items() {
    static auto* v = new std::vector<T*>();
    return *v;
  }
};

}  // namespace engine
