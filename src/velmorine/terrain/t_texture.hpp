#pragma once
// The description of one terrain texture layer: its textures, tint, tile size and what drives its
// weight (height or slope, each through a curve).
#include <optional>
#include <string>

#include "engine/math/vec.hpp"
#include "engine/terrain/animation_curve.hpp"

namespace velmorine {

struct TTexture {
  static constexpr int kByHeight = 0;
  static constexpr int kBySlope = 1;

  std::string texture;            // colour texture name; empty = none
  engine::Color color;            // published as "_Color" + layer number
  std::string bumpmap;            // normal map name; empty = none
  bool useBump = false;           // publish bumpmap as "_Bump" + layer number
  engine::Vec2 tilesize{15, 15};  // world units
  int index = kByHeight;          // 0 = height, 1 = slope, other = weight stays 0
  std::optional<engine::AnimationCurve> heightCurve;  // normalised height -> weight
  std::optional<engine::AnimationCurve> angleCurve;   // slope in degrees / 90 -> weight
};

}  // namespace velmorine
