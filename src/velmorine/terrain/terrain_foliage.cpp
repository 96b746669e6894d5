/*
 * Places trees and grass on the engine's active terrain, which is looked up again at each call
 * rather than kept. The tree pass resolves its templates, evaluates a noise mask, tests the
 * alphamap cells against mask, slope and height, and then turns the accepted cells into instances.
 * The grass pass is separate and fills every detail layer evenly. Random draws come from the
 * engine's shared generator, so their order is part of the result.
 */
#include "velmorine/terrain/terrain_foliage.hpp"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/resources.hpp"
#include "engine/noise/combinators.hpp"
#include "engine/noise/pink_noise.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/terrain/terrain.hpp"

namespace velmorine {

namespace {

constexpr int kMaxSeed = 2147483647;
constexpr int kGrassFill = 10;

// Logs under the given operation name and may return null, so callers test the result before use.
engine::Terrain* requireTerrain(const char* operation) {
  engine::Terrain* terrain = engine::Terrain::activeTerrain();
  if (!terrain)
    engine::log::error(std::string("TerrainFoliage: ") + operation + " needs an active terrain");
  return terrain;
}

bool assetExists(const std::string& relativePath) {
  return engine::Resources::findAsset(relativePath).has_value();
}

// A resource under the same name that is not a usable object template: a texture, a text, or a
// template file that does not hold one object.
bool otherResourceExists(const std::string& name) {
  return assetExists("textures/" + name + ".png") || assetExists("text/" + name + ".txt") ||
         assetExists("templates/" + name + ".json");
}

// The template path for a tree prototype; nullopt when the name belongs to another kind of
// resource (an error), "" when nothing of that name exists.
std::optional<std::string> treeTemplate(const std::string& name) {
  if (engine::Resources::templateExists(name)) return name;
  if (otherResourceExists(name)) {
    engine::log::error("TerrainFoliage: resource \"" + name + "\" is not an object template");
    return std::nullopt;
  }
  // A missing template only warns: the empty string is still a value, so the tree pass goes on,
  // whereas nullopt stops it.
  engine::log::warning("TerrainFoliage: tree template \"" + name + "\" not found");
  return std::string();
}

std::string grassTexture(const std::string& name) {
  if (assetExists("textures/" + name + ".png")) return name;
  engine::log::warning("TerrainFoliage: grass texture \"" + name + "\" not found");
  return {};
}

engine::noise::GeneratorPtr pink(int seed, double frequency, int octaves, double persistence,
                                 double lacunarity) {
  engine::noise::PinkSettings s;
  s.seed = seed;
  s.frequency = frequency;
  s.octaves = octaves;
  s.persistence = persistence;
  s.lacunarity = lacunarity;
  return std::make_shared<engine::noise::PinkNoise>(s);
}

// An accepted tree spot in terrain fractions, not world units: x and z are divided by the cell
// counts, y by the terrain height.
struct Candidate {
  engine::Vec3 position;
};

}  // namespace

bool TerrainFoliage::GenerateFoliage() { return GenerateTrees(); }

bool TerrainFoliage::GenerateTrees() {
  engine::Terrain* terrain = requireTerrain("GenerateFoliage");
  if (!terrain) return false;
  const std::optional<std::string> big = treeTemplate("BigTree");
  const std::optional<std::string> small = treeTemplate("Tree");
  // Both lookups have run by now, so problems with either name are logged, and the terrain has not
  // been touched yet.
  if (!big || !small) return false;
  terrain->setTreePrototypes({{*big}, {*small}});
  terrain->setTreeInstances({});

  const int w = terrain->alphamapWidth();
  const int h = terrain->alphamapHeight();
  const int seed1 = engine::Random::range(0, kMaxSeed);
  const int seed2 = engine::Random::range(0, kMaxSeed);
  const engine::noise::GeneratorPtr mask =
      engine::noise::maximum(pink(seed1, 0.01, 6, 0.66, 0.1), pink(seed2, 0.015, 2, 0.66, 0.2));
  // One mask value per cell, stored with b running fastest: with h = 512, cell (2, 3) is at 2 *
  // 512 + 3 = 1027. The cast comes first so that the product is not computed in int.
  std::vector<float> m(static_cast<std::size_t>(w) * h);  // [a][b]
  for (int a = 0; a < w; ++a)
    for (int b = 0; b < h; ++b)
      m[static_cast<std::size_t>(a) * h + b] = static_cast<float>(mask->value(a, b, 0));

  if (maxSteepness == 0) maxSteepness = 70;

  std::vector<Candidate> candidates;
  const float terrainHeight = terrain->size().y;
  for (int a = 0; a < w; ++a) {
    for (int b = 0; b < h; ++b) {
      const float g = terrain->getHeight(a, b);
      const float nx =
          (static_cast<float>(a) + engine::Random::range(-1.0f, 1.0f)) / static_cast<float>(w);
      const float nz =
          (static_cast<float>(b) + engine::Random::range(-1.0f, 1.0f)) / static_cast<float>(h);
      const float s = terrain->getSteepness(nx, nz);
      // All three draws are made before the test, even for cells that fail it, so changing
      // waterLevel or maxSteepness does not shift the draws of later cells.
      const float r = engine::Random::range(0.0f, 1.0f);
      const float mv = m[static_cast<std::size_t>(a) * h + b];
      // The mask acts as a density: 0.25 gives a threshold of 0.5, so about half the cells pass;
      // 0.5 or more passes nearly all, and 0 or less passes none because r does not exceed 1.
      if (r > 1 - 2 * mv && s < maxSteepness && g > waterLevel)
        candidates.push_back({{nx, g / terrainHeight, nz}});
    }
  }

  std::vector<engine::TreeInstance> trees;
  trees.reserve(candidates.size());
  // A second loop keeps the per-tree draws behind all the cell draws; merging the loops would
  // interleave them and change the layout for the same random state.
  for (const Candidate& c : candidates) {
    engine::TreeInstance tree;
    tree.position = c.position;
    // The integer range excludes its upper bound, so this gives 0 or 1, matching the order of the
    // two prototypes set above.
    tree.prototypeIndex = engine::Random::range(0, 2);
    tree.color = engine::Color32{255, 255, 255, 255};
    tree.lightmapColor = engine::Color32{255, 255, 255, 255};
    tree.heightScale = 1 + engine::Random::range(-0.25f, 0.5f);
    tree.widthScale = 1 + engine::Random::range(-0.5f, 0.25f);
    tree.rotation = 0;
    trees.push_back(tree);
  }
  terrain->setTreeInstances(std::move(trees));
  return true;
}

void TerrainFoliage::ClearTrees() {
  if (engine::Terrain* terrain = requireTerrain("ClearTrees")) terrain->setTreePrototypes({});
}

bool TerrainFoliage::GenerateGrass() {
  engine::Terrain* terrain = requireTerrain("GenerateGrass");
  if (!terrain) return false;
  if (grassDensity == 0) grassDensity = 5;
  terrain->setDetailPrototypes({{grassTexture("Grass")}, {grassTexture("Grass2")}});
  // Counted after the prototypes are set, so the loop covers the new layers.
  const int layers = static_cast<int>(terrain->detailPrototypes().size());
  for (int layer = 0; layer < layers; ++layer) {
    // The layer is read first to get a grid of the right dimensions; its old contents are then
    // overwritten.
    engine::DetailGrid grid =
        terrain->getDetailLayer(0, 0, terrain->detailWidth(), terrain->detailHeight(), layer);
    for (int& cell : grid.cells()) cell = kGrassFill;
    terrain->setDetailLayer(0, 0, layer, grid);
  }
  return true;
}

void TerrainFoliage::ClearGrass() {
  if (engine::Terrain* terrain = requireTerrain("ClearGrass")) terrain->setDetailPrototypes({});
}

}  // namespace velmorine
