#include "engine/render/mesh_clusters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace engine {
namespace {

using Triangle = std::array<std::tuple<float, float, float>, 3>;

std::vector<Triangle> triangles(const std::vector<Vertex>& v, const std::vector<std::uint32_t>& idx,
                                std::size_t first = 0, std::size_t count = ~std::size_t(0)) {
  std::vector<Triangle> out;
  for (std::size_t i = first; i + 2 < idx.size() && i < first + count; i += 3) {
    Triangle t;
    for (std::size_t k = 0; k < 3; ++k) {
      const Vec3 p = v[idx[i + k]].position;
      t[k] = {p.x, p.y, p.z};
    }
    out.push_back(t);
  }
  return out;
}

TEST(MeshClusters, ABigMeshIsRegroupedCellByCellWithEveryTriangleKeptAsItWas) {
  auto plane = Mesh::plane(400, 300, 40);  // 3200 triangles, 10 m squares
  ClusteredMesh grouped = clusterMesh(*plane, 64);
  ASSERT_FALSE(grouped.clusters.empty());

  // The same triangles, each with its corners in the same order (so facing the same way).
  auto before = triangles(plane->vertices, plane->indices);
  auto after = triangles(grouped.vertices, grouped.indices);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);

  std::uint32_t nextIndex = 0, nextVertex = 0;
  std::vector<std::pair<long, long>> cellsSeen;
  for (const MeshCluster& c : grouped.clusters) {
    // Back to back, covering both buffers.
    EXPECT_EQ(c.firstIndex, nextIndex);
    EXPECT_EQ(c.firstVertex, nextVertex);
    ASSERT_GT(c.indexCount, 0u);
    nextIndex += c.indexCount;
    nextVertex += c.vertexCount;
    long cellX = 0, cellZ = 0;
    for (std::uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
      // A cell's indices stay inside its own vertex range, which its bounds hold.
      const std::uint32_t v = grouped.indices[i];
      ASSERT_GE(v, c.firstVertex);
      ASSERT_LT(v, c.firstVertex + c.vertexCount);
      const Vec3 p = grouped.vertices[v].position;
      EXPECT_TRUE(p.x >= c.bounds.min.x && p.x <= c.bounds.max.x && p.z >= c.bounds.min.z &&
                  p.z <= c.bounds.max.z);
      if ((i - c.firstIndex) % 3 != 0) continue;
      // Every triangle of a cell has its centroid in the same 64 m square.
      Vec3 centroid{};
      for (std::uint32_t k = 0; k < 3; ++k)
        centroid = centroid + grouped.vertices[grouped.indices[i + k]].position;
      centroid = centroid * (1.0f / 3.0f);
      long x = std::lround(std::floor((centroid.x + 200) / 64)),
           z = std::lround(std::floor((centroid.z + 150) / 64));
      if (i == c.firstIndex) cellX = x, cellZ = z;
      EXPECT_EQ(std::make_pair(x, z), std::make_pair(cellX, cellZ)) << "triangle at index " << i;
    }
    EXPECT_LE(c.bounds.size().x, 64 + 10 + 0.01f);  // a cell and at most one square's overhang
    cellsSeen.emplace_back(cellZ, cellX);
  }
  EXPECT_EQ(nextIndex, grouped.indices.size());
  EXPECT_EQ(nextVertex, grouped.vertices.size());
  // Row by row, each cell once: neighbours in a row are neighbours in the buffers.
  EXPECT_TRUE(std::is_sorted(cellsSeen.begin(), cellsSeen.end()));
  EXPECT_EQ(std::adjacent_find(cellsSeen.begin(), cellsSeen.end()), cellsSeen.end());
  EXPECT_EQ(grouped.clusters.size(), 7u * 5u);  // 400 / 64 and 300 / 64, rounded up
}

TEST(MeshClusters, MeshesThatGainNothingAreLeftWhole) {
  auto broken = Mesh::plane(400, 400, 40);
  broken->indices[5] = std::uint32_t(broken->vertices.size());  // past the last vertex
  struct Case {
    const char* what;
    std::shared_ptr<Mesh> mesh;
  } cases[] = {
      {"few triangles over a wide area", Mesh::plane(1000, 1000, 10)},
      {"many triangles in a small space", Mesh::sphere(2, 48, 32)},
      {"an index past the vertices", broken},
      {"no triangles", std::make_shared<Mesh>()},
  };
  for (const Case& c : cases) EXPECT_TRUE(clusterMesh(*c.mesh).clusters.empty()) << c.what;
}

}  // namespace
}  // namespace engine
