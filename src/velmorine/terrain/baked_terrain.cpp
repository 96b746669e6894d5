#include "velmorine/terrain/baked_terrain.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "velmorine/terrain/terrain_bake.hpp"

namespace velmorine {

void BakedTerrain::awake() {
  // Heightmaps are 2^k + 1 samples a side; a scene asks for a small patch, not a world.
  int cells = resolution - 1;
  if (resolution < 17 || resolution > 1025 || (cells & (cells - 1)) != 0) {
    engine::log::error("BakedTerrain on \"" + gameObject().name() + "\": resolution " +
                       std::to_string(resolution) + " is not 2^k + 1 between 17 and 1025");
    return;
  }
  TerrainBakeSettings settings;
  settings.seedText = seedText;
  settings.resolution = resolution;
  settings.size = size;
  settings.surroundedByMountains = surroundedByMountains;
  auto terrain = bakeTerrain(settings);
  if (!terrain) {
    engine::log::error("BakedTerrain on \"" + gameObject().name() +
                       "\": no terrain for resolution " + std::to_string(resolution));
    return;
  }
  const auto& grid = terrain->heights();
  int n = terrain->heightmapResolution();
  std::vector<float> heights(static_cast<std::size_t>(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) heights[static_cast<std::size_t>(r) * n + c] = grid.at(r, c);
  auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
  minHeight = *lo;
  maxHeight = *hi;
  auto& renderer = gameObject().addComponent<engine::MeshRenderer>();
  renderer.setMesh(engine::Mesh::heightfield(heights, n, n, size));
  renderer.material().color = color;
}

}  // namespace velmorine
