/*
 * Checks the whole list first, so a missing curve is reported before anything on the terrain
 * changes. It then sets the terrain's layers, builds the blend weights in memory and hands them
 * over in one call at the end. The layers must be set before the layer count is read back, because
 * that count sizes the weight array and indexes `textures`.
 */
#include "velmorine/terrain/terrain_texturing.hpp"

#include <string>

#include "engine/platform/log.hpp"
#include "engine/terrain/shader_globals.hpp"
#include "engine/terrain/terrain.hpp"

namespace velmorine {

bool TerrainTexturing::GenerateTexture(const std::vector<TTexture>& textures) {
  engine::Terrain* terrain = engine::Terrain::activeTerrain();
  if (!terrain) {
    engine::log::error("TerrainTexturing: there is no active terrain");
    return false;
  }
  for (std::size_t k = 0; k < textures.size(); ++k) {
    const TTexture& t = textures[k];
    if ((t.index == TTexture::kByHeight && !t.heightCurve) ||
        (t.index == TTexture::kBySlope && !t.angleCurve)) {
      engine::log::error("TerrainTexturing: texture layer " + std::to_string(k) + " has no " +
                         (t.index == TTexture::kByHeight ? "heightCurve" : "angleCurve"));
      return false;
    }
  }

  std::vector<engine::TerrainLayer> prototypes;
  prototypes.reserve(textures.size());
  for (const TTexture& t : textures) prototypes.push_back({t.texture, t.tilesize});
  terrain->setTerrainLayers(std::move(prototypes));

  const int r = terrain->alphamapResolution();
  const int layers = terrain->alphamapLayers();
  const float n = static_cast<float>(terrain->heightmapResolution());
  const float height = terrain->size().y;
  engine::AlphamapArray weights(r, r, layers);
  for (int x = 0; x < r; ++x) {
    for (int z = 0; z < r; ++z) {
      // The alphamap cell's coordinates are used directly as heightmap sample coordinates.
      const float h = terrain->getHeight(x, z);
      // Height is read by sample index, but steepness takes a fraction of the heightmap
      // resolution: x = 128 of 513 asks at about 0.25.
      const float s = terrain->getSteepness(static_cast<float>(x) / n, static_cast<float>(z) / n);
      for (int k = 0; k < layers; ++k) {
        const TTexture& t = textures[static_cast<std::size_t>(k)];
        float v;
        if (t.index == TTexture::kByHeight)
          v = t.heightCurve->evaluate(h / height);
        else if (t.index == TTexture::kBySlope)
          v = t.angleCurve->evaluate(s / 90.0f);
        else
          continue;
        weights.at(z, x, k) = v;
        // A later layer covers the earlier ones in proportion to its value. Values 1, 0.5 and 0.25
        // leave 0.5 and 0.5 after the second layer, then 0.375, 0.375 and 0.25 after the third.
        for (int i = 0; i < k; ++i) weights.at(z, x, i) *= 1 - v;
        if (weights.at(z, x, k) > 1) weights.at(z, x, k) = 1;
      }
    }
  }

  for (int k = 0; k < layers; ++k) {
    const TTexture& t = textures[static_cast<std::size_t>(k)];
    const std::string suffix = std::to_string(k);
    engine::ShaderGlobals::setColor("_Color" + suffix, t.color);
    // The slot is written even without a bump map, so one from an earlier call cannot linger
    // there.
    engine::ShaderGlobals::setTexture("_Bump" + suffix,
                                      t.useBump && !t.bumpmap.empty()
                                          ? engine::GlobalTexture{t.bumpmap, 0, 0}
                                          : engine::GlobalTexture::blankOfSize(r, r));
  }
  terrain->setAlphamaps(0, 0, weights);
  return true;
}

}  // namespace velmorine
