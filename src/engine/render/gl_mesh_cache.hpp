#pragma once
// Meshes on the GPU: a mesh is uploaded on first use and again whenever its revision changes;
// the GL objects of meshes that went away are freed at the start of the next frame, on the render
// thread. Needs a current GL context.
namespace engine {

class Mesh;

namespace gl_mesh_cache {

void upload(const Mesh& mesh);
// Draws an uploaded mesh with the bound program.
void draw(const Mesh& mesh);
void freeDeadMeshes();

}  // namespace gl_mesh_cache
}  // namespace engine
