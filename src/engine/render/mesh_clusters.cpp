/*
 * Regroups a mesh's triangles by square ground cells, so that each cell owns one contiguous run of
 * indices and one of vertices. Each triangle gets a cell key from its centroid, triangle numbers
 * are sorted by key, and each run of equal keys is then copied out as one cluster. The mesh's
 * bounds must be current, because the grid's origin and column count come from them. An empty
 * cluster list means that no grouping was done.
 */
#include "engine/render/mesh_clusters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace engine {

ClusteredMesh clusterMesh(const Mesh& mesh, float cellSize) {
  ClusteredMesh out;
  const std::size_t triangles = mesh.indices.size() / 3;
  const Vec3 extent = mesh.bounds().size();
  // Written as a negation so that a NaN cell size is turned away too. With 64 m cells, a mesh 120
  // m by 90 m gets no clusters, since 120 < 128.
  if (!(cellSize > 0) || triangles < std::size_t(kMinClusteredTriangles) ||
      std::max(extent.x, extent.z) < 2 * cellSize)
    return out;
  for (std::uint32_t i : mesh.indices)
    if (i >= mesh.vertices.size()) return out;  // a broken mesh is drawn as it is

  // Each triangle's cell, as a row-major key.
  const Vec3 origin = mesh.bounds().min;
  // The extra column takes centroids on the far edge: an extent of 128 with 64 m cells gives 3
  // columns, and x = 128 falls in column 2.
  const auto columns = std::int64_t(extent.x / cellSize) + 1;
  std::vector<std::int64_t> cellOf(triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    Vec3 c{};
    for (int k = 0; k < 3; ++k)
      c = c + mesh.vertices[mesh.indices[3 * t + std::size_t(k)]].position;
    c = c * (1.0f / 3.0f);
    auto cx = std::int64_t(std::floor((c.x - origin.x) / cellSize));
    auto cz = std::int64_t(std::floor((c.z - origin.z) / cellSize));
    // Without the clamp, a rounding error in x could give a key that belongs to the neighbouring
    // row. With 3 columns, cell x 1, z 2 has key 7.
    cellOf[t] =
        std::max<std::int64_t>(cz, 0) * columns + std::clamp<std::int64_t>(cx, 0, columns - 1);
  }
  std::vector<std::uint32_t> order(triangles);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return cellOf[a] < cellOf[b]; });

  out.indices.reserve(mesh.indices.size());
  out.vertices.reserve(mesh.vertices.size());
  // The new index of an old vertex within the current cell (valid where `stamp` is the cell's).
  std::vector<std::uint32_t> remap(mesh.vertices.size());
  // Cluster ids count up from 0, so the maximum marks a vertex not copied yet. Comparing stamps
  // saves clearing `remap` for every cell.
  std::vector<std::uint32_t> stamp(mesh.vertices.size(), std::numeric_limits<std::uint32_t>::max());
  for (std::size_t at = 0; at < order.size();) {
    MeshCluster cluster;
    cluster.firstIndex = std::uint32_t(out.indices.size());
    cluster.firstVertex = std::uint32_t(out.vertices.size());
    const auto id = std::uint32_t(out.clusters.size());
    const float inf = std::numeric_limits<float>::infinity();
    cluster.bounds = {{inf, inf, inf}, {-inf, -inf, -inf}};
    const std::int64_t cell = cellOf[order[at]];
    for (; at < order.size() && cellOf[order[at]] == cell; ++at) {
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t old = mesh.indices[3 * std::size_t(order[at]) + std::size_t(k)];
        if (stamp[old] != id) {
          stamp[old] = id;
          remap[old] = std::uint32_t(out.vertices.size());
          const Vertex& v = mesh.vertices[old];
          out.vertices.push_back(v);
          cluster.bounds.min = {std::min(cluster.bounds.min.x, v.position.x),
                                std::min(cluster.bounds.min.y, v.position.y),
                                std::min(cluster.bounds.min.z, v.position.z)};
          cluster.bounds.max = {std::max(cluster.bounds.max.x, v.position.x),
                                std::max(cluster.bounds.max.y, v.position.y),
                                std::max(cluster.bounds.max.z, v.position.z)};
        }
        // Indices count from the start of `out.vertices`, not from the cluster's `firstVertex`.
        out.indices.push_back(remap[old]);
      }
    }
    cluster.indexCount = std::uint32_t(out.indices.size()) - cluster.firstIndex;
    cluster.vertexCount = std::uint32_t(out.vertices.size()) - cluster.firstVertex;
    out.clusters.push_back(cluster);
  }
  return out;
}

}  // namespace engine
