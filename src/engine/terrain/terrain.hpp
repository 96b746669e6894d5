#pragma once
// An engine terrain as plain data with queries; physics and rendering read the same data.
//
// Heights: a square heightmap of N x N samples stored row-major (row = z, column = x), each a
// normalised height (1 = size.y; values outside [0, 1] are kept as they are). Sample (x, z) lies
// at world offset (x * size.x / (N - 1), height * size.y, z * size.z / (N - 1)) from the terrain's
// position. Alphamap: R x R cells with one weight per texture layer, stored [z][x][layer].
// Details: one integer grid (D x D) per detail prototype. Trees: prototypes and instances.
//
// Misuse (out-of-range offsets, mismatched sizes) is logged and changes nothing.
#include <vector>

#include "engine/core/index.hpp"
#include "engine/math/vec.hpp"
#include "engine/terrain/grid.hpp"
#include "engine/terrain/terrain_data_types.hpp"

namespace engine {

// Alphamap weights of a block: rows (z) x columns (x) x layers.
class AlphamapArray {
 public:
  AlphamapArray() = default;
  AlphamapArray(int rows, int columns, int layers);
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int layers() const { return layers_; }
  float& at(int row, int column, int layer) { return cells_[index(row, column, layer)]; }
  float at(int row, int column, int layer) const { return cells_[index(row, column, layer)]; }
  const std::vector<float>& cells() const { return cells_; }

 private:
  std::size_t index(int row, int column, int layer) const {
    return (toIndex(row) * toIndex(columns_) + toIndex(column)) * toIndex(layers_) + toIndex(layer);
  }
  int rows_ = 0, columns_ = 0, layers_ = 0;
  std::vector<float> cells_;
};

class Terrain {
 public:
  static constexpr int kMinResolution = 2;
  static constexpr int kMaxResolution = 4097;

  // A 33 x 33 heightmap, a 16 x 16 alphamap and detail map, size (1000, 600, 1000).
  Terrain();
  ~Terrain();
  Terrain(const Terrain&) = default;
  Terrain& operator=(const Terrain&) = default;
  Terrain(Terrain&&) noexcept = default;
  Terrain& operator=(Terrain&&) noexcept = default;

  // The terrain the terrain tools work on; null when none. A terrain that is destroyed while
  // active stops being active.
  static Terrain* activeTerrain();
  static void setActiveTerrain(Terrain* terrain);

  // --- heights
  int heightmapResolution() const { return resolution_; }
  // Resizes the heightmap to N x N zeros; N outside [kMinResolution, kMaxResolution] is refused.
  bool setHeightmapResolution(int resolution);
  Vec3 size() const { return size_; }
  void setSize(Vec3 size) { size_ = size; }
  // World units per sample along x and z, and the full height along y.
  Vec3 heightmapScale() const;
  Vec3 position() const { return position_; }
  void setPosition(Vec3 position) { position_ = position; }

  const HeightGrid& heights() const { return heights_; }
  // Normalised height of sample (x, z); coordinates are clamped into the map.
  float height(int x, int z) const;
  // Height above the terrain's base in world units of sample (x, z), clamped into the map.
  float getHeight(int x, int z) const;
  // Writes `block` (rows = z) with its first sample at (xBase, zBase); the block must fit.
  bool setHeights(int xBase, int zBase, const HeightGrid& block);
  // Takes `heights` (rows = z) as the whole heightmap without copying it; it must be N x N for
  // this terrain's N.
  bool replaceHeights(HeightGrid&& heights);
  // Bilinear height above the terrain's base under a world point (x and z relative to
  // position(); points outside the terrain read the nearest edge).
  float sampleHeight(Vec3 worldPosition) const;
  // Bilinear height in world units at a normalised position (0..1 across x and z).
  float getInterpolatedHeight(float nx, float nz) const;
  // Slope in degrees (0 = flat, 90 = vertical) at a normalised position, from the bilinearly
  // interpolated surface gradient.
  float getSteepness(float nx, float nz) const;

  // --- texture layers and alphamap
  const std::vector<TerrainLayer>& terrainLayers() const { return layers_; }
  // Installs the layers; the alphamap is reset to zeros with one weight per layer.
  void setTerrainLayers(std::vector<TerrainLayer> layers);
  int alphamapResolution() const { return alphamapResolution_; }
  int alphamapWidth() const { return alphamapResolution_; }
  int alphamapHeight() const { return alphamapResolution_; }
  int alphamapLayers() const { return static_cast<int>(layers_.size()); }
  // Resizes the alphamap to R x R zeros (R in [1, kMaxResolution]).
  bool setAlphamapResolution(int resolution);
  AlphamapArray getAlphamaps(int x, int z, int width, int height) const;
  // The whole alphamap without a copy, [z][x][layer] (for renderers and previews).
  const std::vector<float>& alphamapCells() const { return alphamap_; }
  // Writes `block` at (x, z); the block must fit and have one weight per layer.
  bool setAlphamaps(int x, int z, const AlphamapArray& block);

  // --- trees
  const std::vector<TreePrototype>& treePrototypes() const { return treePrototypes_; }
  void setTreePrototypes(std::vector<TreePrototype> prototypes);
  const std::vector<TreeInstance>& treeInstances() const { return treeInstances_; }
  void setTreeInstances(std::vector<TreeInstance> instances);

  // --- details (grass)
  const std::vector<DetailPrototype>& detailPrototypes() const { return detailPrototypes_; }
  // Installs the prototypes: existing layers keep their grids, new ones start at 0, extra ones go.
  void setDetailPrototypes(std::vector<DetailPrototype> prototypes);
  int detailResolution() const { return detailResolution_; }
  int detailWidth() const { return detailResolution_; }
  int detailHeight() const { return detailResolution_; }
  // Resizes every detail layer to D x D zeros (D in [1, kMaxResolution]).
  bool setDetailResolution(int resolution);
  // The block of layer `layer` starting at (x, z), width columns by height rows; empty on misuse.
  DetailGrid getDetailLayer(int x, int z, int width, int height, int layer) const;
  bool setDetailLayer(int x, int z, int layer, const DetailGrid& block);

 private:
  float bilinear(float fx, float fz) const;  // in sample coordinates, normalised heights

  int resolution_ = 33;
  Vec3 size_{1000, 600, 1000};
  Vec3 position_{};
  HeightGrid heights_;
  std::vector<TerrainLayer> layers_;
  int alphamapResolution_ = 16;
  std::vector<float> alphamap_;  // [z][x][layer]
  std::vector<TreePrototype> treePrototypes_;
  std::vector<TreeInstance> treeInstances_;
  std::vector<DetailPrototype> detailPrototypes_;
  int detailResolution_ = 16;
  std::vector<DetailGrid> detailLayers_;
};

}  // namespace engine
