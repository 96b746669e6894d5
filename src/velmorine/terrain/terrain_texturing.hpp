#pragma once
// Paints the active terrain's texture layers from height and slope.
//
// One layer per TTexture, in list order. For every alphamap cell (x, z) the weight of a
// height-driven layer is its heightCurve at groundHeight / terrainHeight, of a slope-driven layer
// its angleCurve at slope / 90; each layer's value v then multiplies every earlier layer of the
// cell by (1 - v) (v unclamped), and only the layer's own weight is clamped to at most 1. Weights
// are not normalised. "_Color" + k and "_Bump" + k are published as shader globals.
#include <vector>

#include "velmorine/terrain/t_texture.hpp"

namespace velmorine {

class TerrainTexturing {
 public:
  // Rewrites the active terrain's layers and alphamap. Without an active terrain, or when a
  // height-driven layer has no heightCurve or a slope-driven one no angleCurve, it logs an error
  // and changes nothing (returns false).
  static bool GenerateTexture(const std::vector<TTexture>& textures);
};

}  // namespace velmorine
