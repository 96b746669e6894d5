#pragma once
// Synchronous terrain generation for scenes that bake fixed-seed landscapes (the hills of the
// mountain scene, the dunes of the desert): the same generator as TerrainGeneration in editor
// mode, returning a finished terrain.
#include <optional>
#include <string>
#include <vector>

#include "engine/math/vec.hpp"
#include "engine/terrain/terrain.hpp"
#include "velmorine/terrain/t_texture.hpp"

namespace velmorine {

struct TerrainBakeSettings {
  std::string seedText;
  int resolution = 513;                // heightmap samples per side
  engine::Vec3 size{2000, 600, 2000};  // world units
  bool surroundedByMountains = false;
  float mountainFrequency = 1;
  float bumpMultiplier = 1;
  float heightMultiplier = 1;
  float roughness = 1;
  float bumpRoughness = 1;
  int threads = 0;  // 0 = all cores
};

// The terrain for `settings`, its heights generated; the alphamap and detail maps get
// resolution - 1 cells a side (at least 1). Nothing (with an error line) for a resolution
// the terrain refuses.
std::optional<engine::Terrain> bakeTerrain(const TerrainBakeSettings& settings);

// Sand, grass, rock and snow by height and slope, for previews and scenes without their own.
std::vector<TTexture> defaultTerrainTextures();

}  // namespace velmorine
