#pragma once
// Meshes on the GPU: a mesh is uploaded on first use and again whenever its revision changes;
// the GL objects of meshes that went away are freed at the start of the next frame, on the render
// thread. Big meshes go up grouped in cells (mesh_clusters.hpp), so that parts of them can be
// drawn. Needs a current GL context.
#include <cstdint>
#include <vector>

#include "engine/render/mesh_clusters.hpp"

namespace engine {

namespace gl_mesh_cache {

void upload(const Mesh& mesh);
// Whether every triangle of an uploaded mesh has the same normal at its three corners.
bool flatNormals(const Mesh& mesh);
// The cells of an uploaded mesh (empty when it went up whole).
const std::vector<MeshCluster>& clusters(const Mesh& mesh);
// Draws an uploaded mesh with the bound program: all of it, or `count` cells from `first`.
void draw(const Mesh& mesh);
void draw(const Mesh& mesh, std::uint32_t first, std::uint32_t count);
void freeDeadMeshes();

}  // namespace gl_mesh_cache
}  // namespace engine
