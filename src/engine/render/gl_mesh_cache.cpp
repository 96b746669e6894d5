/*
 * Keeps a GPU copy of each mesh in the mesh's own rendererData, so the copy's lifetime follows the
 * mesh. upload() must run before either draw(), which use that data without a null check, and
 * again after the mesh's revision changes. When the last owner of a copy lets go, its GL names are
 * queued, and freeDeadMeshes() deletes them later with the GL context current.
 */
#include "engine/render/gl_mesh_cache.hpp"

#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/mesh.hpp"

namespace engine::gl_mesh_cache {
namespace {

// GL names of meshes that went away; freed on the render thread at the next frame. Never freed
// themselves: shared meshes may die during static destruction at exit.
std::vector<GLuint>& pendingBuffers() {
  static auto* v = new std::vector<GLuint>();
  return *v;
}
std::vector<GLuint>& pendingArrays() {
  static auto* v = new std::vector<GLuint>();
  return *v;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  std::uint32_t revision = 0;
  std::vector<MeshCluster> clusters;
  bool flat = false;
  // Makes no GL calls, since a mesh can die where no context is current; zero names were never
  // generated and are skipped.
  ~GpuMesh() {
    if (vbo) pendingBuffers().push_back(vbo);
    if (ibo) pendingBuffers().push_back(ibo);
    if (vao) pendingArrays().push_back(vao);
  }
};

// True when the three corner normals of each triangle agree within a summed difference of 1e-5; a
// mesh without triangles also counts as flat. The index check comes first so that the lookups
// below stay in bounds.
bool everyTriangleFlat(const Mesh& m) {
  for (std::uint32_t i : m.indices)
    if (i >= m.vertices.size()) return false;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]].normal;
    for (std::size_t k = 1; k < 3; ++k) {
      const Vec3 b = m.vertices[m.indices[i + k]].normal;
      if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 1e-5f) return false;
    }
  }
  return true;
}

}  // namespace

void upload(const Mesh& m) {
  auto gpu = std::static_pointer_cast<GpuMesh>(m.rendererData);
  // A new GpuMesh skips this test, so a mesh still at revision 0 is uploaded too. A changed mesh
  // keeps its GL names and only has its contents replaced.
  if (gpu && gpu->revision == m.revision()) return;
  if (!gpu) {
    gpu = std::make_shared<GpuMesh>();
    glGenVertexArrays(1, &gpu->vao);
    glGenBuffers(1, &gpu->vbo);
    glGenBuffers(1, &gpu->ibo);
    m.rendererData = gpu;
  }
  ClusteredMesh grouped = clusterMesh(m);
  const bool whole = grouped.clusters.empty();
  const auto& vertices = whole ? m.vertices : grouped.vertices;
  const auto& indices = whole ? m.indices : grouped.indices;
  // Bound before the index buffer, because the vertex array records that binding and both draws
  // rely on it.
  glBindVertexArray(gpu->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  auto attr = [](GLuint i, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  attr(0, 3, offsetof(Vertex, position));
  attr(1, 3, offsetof(Vertex, normal));
  attr(2, 2, offsetof(Vertex, uv));
  attr(3, 4, offsetof(Vertex, color));
  gpu->count = GLsizei(indices.size());
  gpu->revision = m.revision();
  gpu->clusters = std::move(grouped.clusters);
  gpu->flat = everyTriangleFlat(m);
}

bool flatNormals(const Mesh& m) {
  auto* gpu = static_cast<GpuMesh*>(m.rendererData.get());
  return gpu && gpu->flat;
}

const std::vector<MeshCluster>& clusters(const Mesh& m) {
  static const std::vector<MeshCluster> none;
  auto* gpu = static_cast<GpuMesh*>(m.rendererData.get());
  return gpu ? gpu->clusters : none;
}

void draw(const Mesh& m) {
  auto* gpu = static_cast<GpuMesh*>(m.rendererData.get());
  glBindVertexArray(gpu->vao);
  glDrawElements(GL_TRIANGLES, gpu->count, GL_UNSIGNED_INT, nullptr);
}

void draw(const Mesh& m, std::uint32_t first, std::uint32_t count) {
  auto* gpu = static_cast<GpuMesh*>(m.rendererData.get());
  // An unclustered mesh has no clusters, so this returns for it; the whole-mesh draw() handles
  // that case.
  if (count == 0 || first + count > gpu->clusters.size()) return;
  const MeshCluster& a = gpu->clusters[first];
  // Clusters first to last are drawn as one contiguous index run: with a.firstIndex 300,
  // b.firstIndex 600 and b.indexCount 150, that is 450 indices from byte 1200. The end of the
  // vertex range is inclusive, hence the - 1.
  const MeshCluster& b = gpu->clusters[first + count - 1];
  glBindVertexArray(gpu->vao);
  // The vertex range lets a software rasteriser transform only the cells drawn.
  glDrawRangeElements(GL_TRIANGLES, a.firstVertex, b.firstVertex + b.vertexCount - 1,
                      GLsizei(b.firstIndex + b.indexCount - a.firstIndex), GL_UNSIGNED_INT,
                      reinterpret_cast<const void*>(std::uintptr_t(a.firstIndex) * 4));
}

void freeDeadMeshes() {
  if (!pendingBuffers().empty()) {
    glDeleteBuffers(GLsizei(pendingBuffers().size()), pendingBuffers().data());
    // Emptied at once, since GL may hand a deleted name out again and a second delete would
    // destroy the new buffer.
    pendingBuffers().clear();
  }
  if (!pendingArrays().empty()) {
    glDeleteVertexArrays(GLsizei(pendingArrays().size()), pendingArrays().data());
    pendingArrays().clear();
  }
}

}  // namespace engine::gl_mesh_cache
