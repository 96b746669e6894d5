#pragma once
// Layers by name: 32 slots. "Default" is 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4 and
// "UI" 5; other names take the free slots from 8 up when first used.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = std::uint32_t;
constexpr LayerMask kAllLayers = 0xffffffffu;

class Layers {
 public:
  // The layer number of `name`, registering the name if it is new (-1 when all slots are taken).
  static int index(std::string_view name);
  // The layer number of `name` or -1, without registering.
  static int find(std::string_view name);
  // The name of layer `layer`, "" when unused.
  static const std::string& name(int layer);
  static LayerMask mask(std::initializer_list<std::string_view> names);
  static LayerMask bit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
};

}  // namespace engine
