#pragma once
// Draws a mesh with the object's transform. The mesh is either built from a description (a
// primitive kind and its parameters, as scene data gives it) or set directly (a generated mesh).
// All of the mesh uses the first material; the material list is this renderer's own copy.
//
// Scene data fields: "mesh" (kind: box, cylinder, sphere, plane, quad, road, heightfield, carBody,
// wheel), "size" [x, y, z], "radius", "height", "width", "segments", "points" (road control
// points), "closed", "heightmap" (grayscale texture name for a heightfield), "color", "texture",
// "transparent", "unlit", "tiling" [u, v], "castShadows".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

struct MeshShape {
  std::string kind = "box";
  Vec3 size = Vec3::one();
  float radius = 0.5f;
  float height = 2;
  float width = 1;
  int segments = 24;
  std::vector<Vec3> points;
  bool closed = false;
  std::string heightmap;
  Color paint{0.8f, 0.1f, 0.1f, 1};  // carBody: the body colour (glass and lamps keep theirs)
};

class MeshRenderer : public Component {
 public:
  // Builds the mesh for a description; unit primitives are shared. Null with `error` set for an
  // unknown kind or bad parameters.
  static std::shared_ptr<Mesh> build(const MeshShape& shape, std::string& error);

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
  // Builds and sets the mesh of a description; false (logged) when it is bad.
  bool setMesh(const MeshShape& shape);

  // The first material (created when the list is empty).
  Material& material();
  std::vector<Material> materials{1};
  bool castShadows = true;

  // Enabled renderers on active objects, in creation order.
  static std::vector<MeshRenderer*> allRenderers();

  void onEnable() override;
  void onDisable() override;
  ~MeshRenderer() override;

 private:
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
