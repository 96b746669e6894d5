/*
 * Keeps component types in one map keyed by name, which addType() fills and find() and names()
 * read.
 */
#include "engine/core/component_registry.hpp"

#include <map>

namespace engine {
namespace {
std::map<std::string, ComponentType, std::less<>>& types() {
  static std::map<std::string, ComponentType, std::less<>> t;
  return t;
}
}  // namespace

void ComponentRegistry::addType(ComponentType type) {
  std::string name = type.name;
  // Registering a name again replaces its type in place, so pointers from find() stay valid.
  types()[name] = std::move(type);
}

const ComponentType* ComponentRegistry::find(std::string_view name) {
  auto it = types().find(name);
  return it == types().end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::names() {
  std::vector<std::string> out;
  for (auto& [name, type] : types()) out.push_back(name);
  return out;
}

}  // namespace engine
