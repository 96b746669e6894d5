/*
 * Holds the GL copy of each mesh in the mesh's own rendererData and queues GL names for deletion
 * when that copy dies. upload must come before draw; freeDeadMeshes later empties the queues while
 * a context is current.
 */
#include "engine/render/gl_mesh_cache.hpp"

#include <epoxy/gl.h>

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
  // Queues the names instead of calling GL, because the last reference to a mesh may go away where
  // no context is current.
  ~GpuMesh() {
    if (vbo) pendingBuffers().push_back(vbo);
    if (ibo) pendingBuffers().push_back(ibo);
    if (vao) pendingArrays().push_back(vao);
  }
};

}  // namespace

void upload(const Mesh& m) {
  auto gpu = std::static_pointer_cast<GpuMesh>(m.rendererData);
  // An unchanged revision means the buffers already match, so calling upload before each draw
  // costs little.
  if (gpu && gpu->revision == m.revision()) return;
  if (!gpu) {
    gpu = std::make_shared<GpuMesh>();
    glGenVertexArrays(1, &gpu->vao);
    glGenBuffers(1, &gpu->vbo);
    glGenBuffers(1, &gpu->ibo);
    m.rendererData = gpu;
  }
  // The vertex array has to be bound first: it records the index buffer and the attribute layout
  // set below, which is why draw binds nothing else.
  glBindVertexArray(gpu->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  auto attr = [](GLuint i, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  // These locations and component counts must match the inputs of the vertex shaders.
  attr(0, 3, offsetof(Vertex, position));
  attr(1, 3, offsetof(Vertex, normal));
  attr(2, 2, offsetof(Vertex, uv));
  attr(3, 4, offsetof(Vertex, color));
  gpu->count = GLsizei(m.indices.size());
  gpu->revision = m.revision();
}

// Needs an earlier upload, as it uses the GPU record without testing it.
void draw(const Mesh& m) {
  auto gpu = std::static_pointer_cast<GpuMesh>(m.rendererData);
  glBindVertexArray(gpu->vao);
  glDrawElements(GL_TRIANGLES, gpu->count, GL_UNSIGNED_INT, nullptr);
}

void freeDeadMeshes() {
  if (!pendingBuffers().empty()) {
    glDeleteBuffers(GLsizei(pendingBuffers().size()), pendingBuffers().data());
    // Cleared at once, since GL may hand the same names out again and a second delete would hit
    // live objects.
    pendingBuffers().clear();
  }
  if (!pendingArrays().empty()) {
    glDeleteVertexArrays(GLsizei(pendingArrays().size()), pendingArrays().data());
    pendingArrays().clear();
  }
}

}  // namespace engine::gl_mesh_cache
