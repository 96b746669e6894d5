#pragma once
// The road tool. A SplineRoad object carries control points (in its own frame), a width and
// per-point banking; at creation it builds the road surface through them and hangs it under a
// marker child:
//   Road (SplineRoad)
//     Marker (RoadMarker: the road and its material type)
//       Surface (MeshRenderer with the road mesh, MeshCollider with its triangles)
// Scene data may author the Marker and Surface children (to put game components on them, such as
// the surface script); missing ones are created. With "shoulder" (a surface name) the sloping
// shoulders of an embankment are not road: they become a child "Shoulders" of their own, drawn
// in "shoulderColor" and rolled on as that surface (a raised road's sides are loose ground).
// Scene data fields: "points" (array of [x,y,z]), "banking" (array of degrees), "width",
// "closed", "spacing", "embankment", "groundLevel", "materialType", "collider", "shoulder",
// "shoulderColor".
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/physics_types.hpp"
#include "engine/road/road_geometry.hpp"

namespace engine {

class SplineRoad;

// The marker of a road: names the road it belongs to and the road's material type
// (0 = opaque; any other value = drawn with transparency).
class RoadMarker : public Component {
 public:
  Ref<SplineRoad> road;
  int materialType = 0;
};

class SplineRoad : public Component {
 public:
  RoadShape shape;
  int materialType = 0;
  bool collider = true;  // give the surface a triangle collider
  // The embankment's shoulders as ground of their own (see above); nothing: they are road.
  std::optional<SurfaceMaterial> shoulder;
  Color shoulderColor{0.4f, 0.4f, 0.35f, 1};

  // Builds (or rebuilds) the samples, the mesh and the marker/surface children.
  void rebuild();
  void awake() override;

  const std::vector<RoadSample>& samples() const { return samples_; }  // in the road's frame
  const RoadMesh& mesh() const { return mesh_; }
  RoadMarker* marker() const { return marker_.get(); }
  GameObject* surface() const { return surface_.get(); }
  // The centre line in world space (samples transformed by the road's transform).
  std::vector<RoadSample> worldSamples() const;
  float length() const { return samples_.empty() ? 0.0f : samples_.back().distance; }

  // Registers "SplineRoad" and "RoadMarker" for scene data.
  static void registerTypes();

 private:
  void buildSurface(GameObject& surface) const;
  void buildShoulders(const std::vector<int>& triangles) const;
  std::vector<RoadSample> samples_;
  RoadMesh mesh_;
  Ref<RoadMarker> marker_;
  Ref<GameObject> surface_;
};

}  // namespace engine
