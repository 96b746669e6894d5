#pragma once
// Big merged meshes (a district's buildings, a road's surface) span hundreds of metres: culled
// whole, every one of their triangles is drawn whenever any corner is in view. The renderer draws
// such a mesh from a copy whose triangles are grouped by square cells of the ground plane (x, z in
// the mesh's own space), each cell's triangles and vertices contiguous, so that it can cull cell
// by cell and draw a run of neighbouring visible cells as one range. The mesh itself (which
// physics may also read) is left as it is.
#include <cstdint>
#include <vector>

#include "engine/render/mesh.hpp"

namespace engine {

struct MeshCluster {
  std::uint32_t firstIndex = 0, indexCount = 0;
  std::uint32_t firstVertex = 0, vertexCount = 0;
  Bounds bounds;  // of the cell's vertices
};

struct ClusteredMesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<MeshCluster> clusters;  // in row order of the cells (z, then x)
};

// Meshes with fewer triangles, or that fit in about two cells, are not worth splitting.
constexpr int kMinClusteredTriangles = 512;
constexpr float kClusterCell = 64;  // metres

// The grouped copy of `mesh`, each triangle in the cell of its centroid (vertices shared across
// cells are copied into each). No clusters when the mesh is too small to gain from it.
ClusteredMesh clusterMesh(const Mesh& mesh, float cellSize = kClusterCell);

}  // namespace engine
