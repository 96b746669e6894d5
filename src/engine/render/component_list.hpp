#pragma once
// The live, enabled instances of one component type in creation order, so the renderer can walk
// cameras, renderers and lights without scanning the scene.
#include <vector>

#include "engine/core/ordered_pointer_set.hpp"

namespace engine {

template <class T>
class ComponentList {
 public:
  static const std::vector<T*>& all() { return items().items(); }
  static void add(T* c) { items().add(c); }
  static void remove(T* c) { items().remove(c); }

 private:
  // Never freed: components may still unregister while static objects are torn down at exit.
  static OrderedPointerSet<T>& items() {
    static auto* v = new OrderedPointerSet<T>();
    return *v;
  }
};

}  // namespace engine
