#pragma once
// The records a terrain holds besides its heights: texture layers, tree prototypes and instances,
// and detail (grass) prototypes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vec.hpp"

namespace engine {

// 8-bit RGBA colour, as trees store their tint.
struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color32&) const = default;
};

// One alphamap layer: the texture painted where the layer's weight is high.
struct TerrainLayer {
  std::string texture;    // texture resource name; empty = none
  Vec2 tileSize{15, 15};  // world units one repetition of the texture covers
};

// A kind of tree: the object template its instances are built from.
struct TreePrototype {
  std::string templatePath;  // e.g. "BigTree"; empty = no template (the tree cannot be built)
};

struct TreeInstance {
  Vec3 position;  // terrain-normalised: x and z in [0, 1] across the terrain, y = height / size.y
  int prototypeIndex = 0;
  Color32 color;
  Color32 lightmapColor;
  float heightScale = 1;
  float widthScale = 1;
  float rotation = 0;  // radians about the up axis
};

// A kind of grass: the texture drawn for its detail layer.
struct DetailPrototype {
  std::string texture;  // empty = no texture
};

}  // namespace engine
