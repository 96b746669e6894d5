#pragma once
// Draws a mesh with the object's transform. The mesh is either built from a description (a
// primitive kind and its parameters, as scene data gives it), made by a function, or set directly
// (a generated mesh). Descriptions and functions are only turned into a mesh when the mesh is
// first asked for (by the renderer, as a rule), so a run without a window never builds one; a
// description is checked when it is given, except parts still held as text, which are checked
// when they are built (a bad one is logged then and nothing is drawn). All of the mesh uses the
// first material; the material list is this renderer's own copy.
//
// Scene data fields: "mesh" (kind: box, cylinder, sphere, plane, quad, road, heightfield, carBody,
// wheel, parts), "size" [x, y, z], "radius", "height", "width", "segments", "points" (road control
// points), "closed", "heightmap" (grayscale texture name for a heightfield), "parts" (the shapes
// of a parts mesh, see mesh_parts.hpp), "color", "texture", "transparent", "unlit", "tiling"
// [u, v], "castShadows".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_parts.hpp"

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
  std::vector<MeshPart> parts;       // parts: the merged shapes
  // parts, from a scene file: their text, read and checked only when the mesh is built (a run
  // without a window never builds it); used in place of `parts` when set.
  std::shared_ptr<const std::string> partsText;
};

class MeshRenderer : public Component {
 public:
  // Builds the mesh for a description; unit primitives are shared. Null with `error` set for an
  // unknown kind or bad parameters.
  static std::shared_ptr<Mesh> build(const MeshShape& shape, std::string& error);
  // What is wrong with a description (empty when it can be built). A heightfield is checked by
  // reading its texture, which builds it: `built` then holds the mesh.
  static std::string check(const MeshShape& shape, std::shared_ptr<Mesh>& built);

  // The mesh, made now if it was given as a description or a function.
  const std::shared_ptr<Mesh>& mesh() const;
  void setMesh(std::shared_ptr<Mesh> mesh);
  // Checks a description and sets it as the mesh to build; false with `error` set when it is bad
  // (the mesh is then unchanged).
  bool setMesh(const MeshShape& shape, std::string& error);
  // A mesh `make` returns when it is first asked for (null: nothing to draw).
  void setMeshSource(std::function<std::shared_ptr<Mesh>()> make);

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
  mutable std::shared_ptr<Mesh> mesh_;
  mutable std::function<std::shared_ptr<Mesh>()> source_;  // cleared once it has run
};

}  // namespace engine
