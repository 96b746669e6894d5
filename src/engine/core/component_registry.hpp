#pragma once
// Type name -> factory and field reader, so scene and template files can name component types.
// Each module registers its components from a register function that the program calls at start.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_reader.hpp"

namespace engine {

struct ComponentType {
  std::string name;
  std::function<Component&(GameObject&)> create;
  std::function<void(Component&, FieldReader&)> readFields;
};

class ComponentRegistry {
 public:
  template <class T>
  static void add(std::string name, std::function<void(T&, FieldReader&)> fields = {}) {
    ComponentType type;
    type.name = std::move(name);
    type.create = [](GameObject& o) -> Component& { return o.addComponent<T>(); };
    if (fields)
      type.readFields = [fields](Component& c, FieldReader& r) { fields(static_cast<T&>(c), r); };
    addType(std::move(type));
  }
  static const ComponentType* find(std::string_view name);
  static std::vector<std::string> names();

 private:
  static void addType(ComponentType type);
};

}  // namespace engine
