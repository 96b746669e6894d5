/*
 * Holds a terrain's heights, layer weights, trees and detail counts, and answers height and slope
 * queries from them. Callers pass x before z, while the grids are addressed by row z and column x.
 * Heights are stored unscaled and multiplied by size_.y when a query returns them. Block setters
 * check the whole block first, so a refused one is logged and changes nothing. Setting a
 * resolution discards the data stored at the old one, so resolutions come before contents.
 */
#include "engine/terrain/terrain.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/log.hpp"

namespace engine {

namespace {
// Not owned. The destructor clears it when the active terrain dies, so activeTerrain() does not
// return a dangling pointer to it.
Terrain* gActive = nullptr;

bool validResolution(int r, int lo) { return r >= lo && r <= Terrain::kMaxResolution; }

// The end is exclusive: with width 513, x = 510 and 3 columns fit (513 <= 513), but x = 511 does
// not. An empty block fits too, even at the far edge.
bool blockFits(int x, int z, int columns, int rows, int width, int height) {
  return x >= 0 && z >= 0 && columns >= 0 && rows >= 0 && x + columns <= width &&
         z + rows <= height;
}

// Where layer `layer` of sample (row, column) sits in a flat alphamap `resolution` samples wide.
std::size_t alphamapCell(int resolution, int layers, int row, int column, int layer) {
  // The weights of one sample lie side by side. With resolution 4 and 3 layers, row 1, column 2,
  // layer 1 is (1 * 4 + 2) * 3 + 1 = 19.
  return (toIndex(row) * toIndex(resolution) + toIndex(column)) * toIndex(layers) + toIndex(layer);
}
}  // namespace

// Negative counts become 0 and give an empty array. cells_ is sized from the clamped members, so
// they must be declared before it.
AlphamapArray::AlphamapArray(int rows, int columns, int layers)
    : rows_(std::max(rows, 0)),
      columns_(std::max(columns, 0)),
      layers_(std::max(layers, 0)),
      cells_(toIndex(rows_) * toIndex(columns_) * toIndex(layers_), 0.0f) {}

// heights_ is sized from resolution_, so resolution_ must be declared first in the class.
Terrain::Terrain() : heights_(resolution_, resolution_) {
  alphamap_.assign(toIndex(alphamapResolution_) * toIndex(alphamapResolution_), 0.0f);
}

Terrain::~Terrain() {
  if (gActive == this) gActive = nullptr;
}

Terrain* Terrain::activeTerrain() { return gActive; }
void Terrain::setActiveTerrain(Terrain* terrain) { gActive = terrain; }

// The map becomes all zero, even when the resolution is unchanged. Interpolation reads two
// neighbouring samples per axis, so kMinResolution must not drop below 2.
bool Terrain::setHeightmapResolution(int resolution) {
  if (!validResolution(resolution, kMinResolution)) {
    log::error("Terrain: heightmap resolution " + std::to_string(resolution) + " is outside " +
               std::to_string(kMinResolution) + ".." + std::to_string(kMaxResolution));
    return false;
  }
  resolution_ = resolution;
  heights_ = HeightGrid(resolution, resolution);
  return true;
}

Vec3 Terrain::heightmapScale() const {
  // N samples span N - 1 cells: a side of 1000 with 513 samples gives 1000 / 512 = 1.953125 per
  // cell.
  const float cells = static_cast<float>(resolution_ - 1);
  return {size_.x / cells, size_.y, size_.z / cells};
}

// Indices outside the map read the nearest border sample. The value is the stored one; getHeight
// applies the vertical scale.
float Terrain::height(int x, int z) const {
  x = std::clamp(x, 0, resolution_ - 1);
  z = std::clamp(z, 0, resolution_ - 1);
  return heights_.at(z, x);
}

float Terrain::getHeight(int x, int z) const { return height(x, z) * size_.y; }

bool Terrain::setHeights(int xBase, int zBase, const HeightGrid& block) {
  if (!blockFits(xBase, zBase, block.columns(), block.rows(), resolution_, resolution_)) {
    log::error("Terrain: height block " + std::to_string(block.columns()) + "x" +
               std::to_string(block.rows()) + " at (" + std::to_string(xBase) + ", " +
               std::to_string(zBase) + ") does not fit a heightmap of " +
               std::to_string(resolution_));
    return false;
  }
  // Rows are contiguous in both grids, so each is copied in one go, shifted by xBase columns.
  for (int r = 0; r < block.rows(); ++r)
    std::copy_n(block.row(r), block.columns(), heights_.row(zBase + r) + xBase);
  return true;
}

// Takes over the caller's storage without copying the samples. On a mismatch nothing is moved, so
// the caller still has its grid.
bool Terrain::replaceHeights(HeightGrid&& heights) {
  if (heights.rows() != resolution_ || heights.columns() != resolution_) {
    log::error("Terrain: a heightmap of " + std::to_string(heights.columns()) + "x" +
               std::to_string(heights.rows()) + " cannot replace one of " +
               std::to_string(resolution_));
    return false;
  }
  heights_ = std::move(heights);
  return true;
}

float Terrain::bilinear(float fx, float fz) const {
  const float maxIndex = static_cast<float>(resolution_ - 1);
  fx = std::clamp(fx, 0.0f, maxIndex);
  fz = std::clamp(fz, 0.0f, maxIndex);
  // Capped one short of the last sample so that x0 + 1 exists. With resolution 5 and fx = 4, x0 is
  // 3 and tx is 1, which gives sample 4. The cast rounds down because fx is not negative here.
  const int x0 = std::min(static_cast<int>(fx), resolution_ - 2);
  const int z0 = std::min(static_cast<int>(fz), resolution_ - 2);
  const float tx = fx - static_cast<float>(x0);
  const float tz = fz - static_cast<float>(z0);
  const float h00 = heights_.at(z0, x0), h10 = heights_.at(z0, x0 + 1);
  const float h01 = heights_.at(z0 + 1, x0), h11 = heights_.at(z0 + 1, x0 + 1);
  // Blends along x on both rows, then along z. Heights 0 and 0.4 near, 0.2 and 0.6 far, with tx
  // 0.5 and tz 0.25, give 0.2, 0.4 and finally 0.25.
  const float near = h00 + (h10 - h00) * tx;
  const float far = h01 + (h11 - h01) * tx;
  return near + (far - near) * tz;
}

float Terrain::getInterpolatedHeight(float nx, float nz) const {
  const float maxIndex = static_cast<float>(resolution_ - 1);
  return bilinear(nx * maxIndex, nz * maxIndex) * size_.y;
}

// The result is measured from the terrain's base: position_.y is not added. A side of zero length
// maps to its first edge and avoids a division by zero. Points outside get the border height.
float Terrain::sampleHeight(Vec3 worldPosition) const {
  const float nx = size_.x != 0 ? (worldPosition.x - position_.x) / size_.x : 0.0f;
  const float nz = size_.z != 0 ? (worldPosition.z - position_.z) / size_.z : 0.0f;
  return getInterpolatedHeight(nx, nz);
}

// Blends the gradients of the four surrounding samples instead of taking one slope per cell, so
// the angle changes smoothly from cell to cell.
float Terrain::getSteepness(float nx, float nz) const {
  const Vec3 scale = heightmapScale();
  const int last = resolution_ - 1;
  // Surface gradient (world rise per world unit) at a sample, by central differences inside the
  // map and one-sided ones on its border.
  auto gradientAt = [&](int x, int z) {
    // The clamped neighbours are two cells apart inside the map and one on the border, hence the
    // division by xr - xl. Heights 0.50 and 0.54 with scale.y 100 and scale.x 2 give 4 / (2 * 2) =
    // 1, a slope of 45 degrees along x.
    const int xl = std::max(x - 1, 0), xr = std::min(x + 1, last);
    const int zl = std::max(z - 1, 0), zr = std::min(z + 1, last);
    const float gx = (heights_.at(z, xr) - heights_.at(z, xl)) * scale.y /
                     (static_cast<float>(xr - xl) * scale.x);
    const float gz = (heights_.at(zr, x) - heights_.at(zl, x)) * scale.y /
                     (static_cast<float>(zr - zl) * scale.z);
    return Vec2{gx, gz};
  };
  const float fx = std::clamp(nx, 0.0f, 1.0f) * static_cast<float>(last);
  const float fz = std::clamp(nz, 0.0f, 1.0f) * static_cast<float>(last);
  const int x0 = std::min(static_cast<int>(fx), last - 1);
  const int z0 = std::min(static_cast<int>(fz), last - 1);
  const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
  const Vec2 g00 = gradientAt(x0, z0), g10 = gradientAt(x0 + 1, z0);
  const Vec2 g01 = gradientAt(x0, z0 + 1), g11 = gradientAt(x0 + 1, z0 + 1);
  const Vec2 near = g00 + (g10 - g00) * tx;
  const Vec2 far = g01 + (g11 - g01) * tx;
  const Vec2 g = near + (far - near) * tz;
  // The gradient's length is the rise per unit in the steepest direction: slopes of 1 along both
  // axes give atan(1.414), about 54.7 degrees.
  return std::atan(std::sqrt(g.x * g.x + g.y * g.y)) * kRad2Deg;
}

void Terrain::setTerrainLayers(std::vector<TerrainLayer> layers) {
  // layers_ is replaced first because the new size is taken from it. All weights return to 0, even
  // when the layer count stays the same.
  layers_ = std::move(layers);
  alphamap_.assign(toIndex(alphamapResolution_) * toIndex(alphamapResolution_) * layers_.size(),
                   0.0f);
}

bool Terrain::setAlphamapResolution(int resolution) {
  if (!validResolution(resolution, 1)) {
    log::error("Terrain: alphamap resolution " + std::to_string(resolution) + " is out of range");
    return false;
  }
  // Set before setTerrainLayers, which sizes the weights from it. The layers move out into its
  // by-value parameter and back, so they survive while their weights are cleared.
  alphamapResolution_ = resolution;
  setTerrainLayers(std::move(layers_));
  return true;
}

AlphamapArray Terrain::getAlphamaps(int x, int z, int width, int height) const {
  if (!blockFits(x, z, width, height, alphamapResolution_, alphamapResolution_)) {
    log::error("Terrain: alphamap block does not fit the alphamap");
    return {};
  }
  const int layers = alphamapLayers();
  // Height counts rows and width counts columns, so out.at(r, c, k) is the sample at z + r, x + c.
  AlphamapArray out(height, width, layers);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      for (int k = 0; k < layers; ++k)
        out.at(r, c, k) = alphamap_[alphamapCell(alphamapResolution_, layers, z + r, x + c, k)];
  return out;
}

bool Terrain::setAlphamaps(int x, int z, const AlphamapArray& block) {
  // The layer count must match exactly, since all weights of a sample are written together. They
  // are stored as given, without being scaled to a sum of 1.
  if (block.layers() != alphamapLayers() ||
      !blockFits(x, z, block.columns(), block.rows(), alphamapResolution_, alphamapResolution_)) {
    log::error("Terrain: alphamap block " + std::to_string(block.columns()) + "x" +
               std::to_string(block.rows()) + "x" + std::to_string(block.layers()) +
               " does not fit an alphamap of " + std::to_string(alphamapResolution_) + " with " +
               std::to_string(alphamapLayers()) + " layers");
    return false;
  }
  const int layers = alphamapLayers();
  for (int r = 0; r < block.rows(); ++r)
    for (int c = 0; c < block.columns(); ++c)
      for (int k = 0; k < layers; ++k)
        alphamap_[alphamapCell(alphamapResolution_, layers, z + r, x + c, k)] = block.at(r, c, k);
  return true;
}

// Leaves treeInstances_ as it is; a caller changing both has to set both.
void Terrain::setTreePrototypes(std::vector<TreePrototype> prototypes) {
  treePrototypes_ = std::move(prototypes);
}

void Terrain::setTreeInstances(std::vector<TreeInstance> instances) {
  treeInstances_ = std::move(instances);
}

void Terrain::setDetailPrototypes(std::vector<DetailPrototype> prototypes) {
  detailPrototypes_ = std::move(prototypes);
  // Existing layers stay at their index: going from 2 to 3 prototypes keeps layers 0 and 1 and
  // adds a zero one. Reordering prototypes does not reorder their layers.
  detailLayers_.resize(detailPrototypes_.size(), DetailGrid(detailResolution_, detailResolution_));
}

bool Terrain::setDetailResolution(int resolution) {
  if (!validResolution(resolution, 1)) {
    log::error("Terrain: detail resolution " + std::to_string(resolution) + " is out of range");
    return false;
  }
  detailResolution_ = resolution;
  // The number of layers stays, but each is replaced by zeros, so counts have to be set again.
  for (DetailGrid& layer : detailLayers_) layer = DetailGrid(resolution, resolution);
  return true;
}

DetailGrid Terrain::getDetailLayer(int x, int z, int width, int height, int layer) const {
  // The index is tested before the block because it selects the grid read below. A refusal returns
  // an empty grid, and so does a valid request of zero size; only the refusal is logged.
  if (layer < 0 || layer >= static_cast<int>(detailLayers_.size()) ||
      !blockFits(x, z, width, height, detailResolution_, detailResolution_)) {
    log::error("Terrain: detail layer " + std::to_string(layer) + " block is out of range");
    return {};
  }
  DetailGrid out(height, width);
  for (int r = 0; r < height; ++r)
    std::copy_n(detailLayers_[toIndex(layer)].row(z + r) + x, width, out.row(r));
  return out;
}

bool Terrain::setDetailLayer(int x, int z, int layer, const DetailGrid& block) {
  if (layer < 0 || layer >= static_cast<int>(detailLayers_.size()) ||
      !blockFits(x, z, block.columns(), block.rows(), detailResolution_, detailResolution_)) {
    log::error("Terrain: detail layer " + std::to_string(layer) + " block is out of range");
    return false;
  }
  // Overwrites the covered cells with the block's values and leaves the rest of the layer alone.
  for (int r = 0; r < block.rows(); ++r)
    std::copy_n(block.row(r), block.columns(), detailLayers_[toIndex(layer)].row(z + r) + x);
  return true;
}

}  // namespace engine
