/*
 * Keeps one table of 32 layer names for the whole program, where an empty string marks a free
 * slot. Nothing removes a name, so a number once given keeps its meaning.
 */
#include "engine/core/layers.hpp"

#include <array>

#include "engine/platform/log.hpp"

namespace engine {
namespace {

std::array<std::string, 32>& table() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

}  // namespace

int Layers::find(std::string_view name) {
  auto& names = table();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && names[i] == name) return static_cast<int>(i);
  return -1;
}

int Layers::index(std::string_view name) {
  if (int i = find(name); i >= 0) return i;
  auto& names = table();
  // Slots 3, 6 and 7 are never handed out, which leaves 24 for new names.
  for (std::size_t i = 8; i < names.size(); ++i)
    if (names[i].empty()) {
      names[i] = std::string(name);
      return static_cast<int>(i);
    }
  log::error("no free layer for \"" + std::string(name) + "\"");
  return -1;
}

const std::string& Layers::name(int layer) {
  static const std::string none;
  return layer >= 0 && layer < 32 ? table()[static_cast<std::size_t>(layer)] : none;
}

LayerMask Layers::mask(std::initializer_list<std::string_view> names) {
  LayerMask m = 0;
  // An unknown name gives -1, which bit() turns into 0; "Water" and "UI" give 16 | 32 = 48.
  for (auto n : names) m |= bit(find(n));
  return m;
}

}  // namespace engine
