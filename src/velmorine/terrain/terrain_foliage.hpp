#pragma once
// Scatters trees over the active terrain by a noise mask, slope and water level, and covers it
// with two grass layers. The settings are the component's own (a scene sets them as its fields);
// a pass writes the default it used for a setting left at 0 back into it.
//
// Trees: prototypes 0 = template "BigTree", 1 = template "Tree". Each alphamap cell (a, b) draws,
// in this order, an x jitter, a z jitter (both uniform in [-1, 1] cells) and r in [0, 1]; it gets
// a tree when r > 1 - 2 * mask, the slope at the jittered position is below maxSteepness and the
// ground is above waterLevel. The mask is the larger of two fractal noises with fresh random seeds.
// Each tree then draws its prototype (0 or 1), height scale 1 + [-0.25, 0.5] and width scale
// 1 + [-0.5, 0.25].
//
// Grass: detail prototypes 0 = texture "Grass", 1 = texture "Grass2"; every detail cell of both
// layers is set to 10 (grassDensity does not scale the fill).
#include "engine/core/component.hpp"

namespace velmorine {

class TerrainFoliage : public engine::Component {
 public:
  float waterLevel = 0;    // world units above the terrain base; trees grow above it
  float maxSteepness = 0;  // degrees; 0 means 70 at the start of a tree pass
  int grassDensity = 0;    // 0 means 5 at the start of a grass pass

  // Generates the trees (grass is left alone). False, with an error line, when there is no active
  // terrain or a tree resource exists but is not an object template; nothing changes then.
  bool GenerateFoliage();
  static void ClearTrees();
  bool GenerateGrass();
  static void ClearGrass();

 private:
  bool GenerateTrees();
};

}  // namespace velmorine
