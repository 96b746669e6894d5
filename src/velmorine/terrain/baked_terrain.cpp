/*
 * Checks a terrain request when the object awakes and puts off the costly generation until the
 * mesh or a height is needed. The component and the renderer's mesh source share one Landscape, so
 * whichever asks first generates it for both.
 */
#include "velmorine/terrain/baked_terrain.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "velmorine/terrain/terrain_bake.hpp"

namespace velmorine {

struct BakedTerrain::Landscape {
  TerrainBakeSettings settings;
  std::string owner;  // the object's name, for the error line
  bool generated = false;
  int samples = 0;             // a side
  std::vector<float> heights;  // row-major, empty when the generator failed
  float low = 0, high = 0;

  void generate() {
    if (generated) return;
    // Set before the bake, so a failed one is neither retried nor logged again.
    generated = true;
    auto terrain = bakeTerrain(settings);
    if (!terrain) {
      engine::log::error("BakedTerrain on \"" + owner + "\": no terrain for resolution " +
                         std::to_string(settings.resolution));
      return;
    }
    const auto& grid = terrain->heights();
    samples = terrain->heightmapResolution();
    heights.assign(grid.cells().begin(), grid.cells().end());
    // Dereferencing the results below needs at least one height.
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    low = *lo;
    high = *hi;
  }
};

void BakedTerrain::awake() {
  // Heightmaps are 2^k + 1 samples a side; a scene asks for a small patch, not a world.
  int cells = resolution - 1;
  // A power of two shares no bit with the number below it: 129 gives 128 & 127 = 0 and passes, 131
  // gives 130 & 129 = 128 and is refused.
  if (resolution < 17 || resolution > 1025 || (cells & (cells - 1)) != 0) {
    engine::log::error("BakedTerrain on \"" + gameObject().name() + "\": resolution " +
                       std::to_string(resolution) + " is not 2^k + 1 between 17 and 1025");
    // landscape_ stays null, so no renderer is added and both height queries return 0.
    return;
  }
  landscape_ = std::make_shared<Landscape>();
  // The fields are copied here, so changing them after awake() has no effect on the landscape.
  landscape_->settings.seedText = seedText;
  landscape_->settings.resolution = resolution;
  landscape_->settings.size = size;
  landscape_->settings.surroundedByMountains = surroundedByMountains;
  landscape_->owner = gameObject().name();
  auto& renderer = gameObject().addComponent<engine::MeshRenderer>();
  // Capturing the shared pointer instead of this keeps the landscape alive for as long as the
  // renderer holds the source.
  renderer.setMeshSource([landscape = landscape_]() -> std::shared_ptr<engine::Mesh> {
    landscape->generate();
    if (landscape->heights.empty()) return nullptr;
    const int n = landscape->samples;
    return engine::Mesh::heightfield(landscape->heights, n, n, landscape->settings.size);
  });
  renderer.material().color = color;
}

float BakedTerrain::minHeight() const {
  if (!landscape_) return 0;
  // The first call may run the whole bake; if that fails, low keeps its initial 0.
  landscape_->generate();
  return landscape_->low;
}

float BakedTerrain::maxHeight() const {
  if (!landscape_) return 0;
  landscape_->generate();
  return landscape_->high;
}

}  // namespace velmorine
