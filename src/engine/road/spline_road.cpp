/*
 * Turns a road's shape into scene objects. rebuild() samples the centre line, builds the triangle
 * strip from those samples, and stores both in samples_ and mesh_, which the later steps read. It
 * then finds or creates the marker and surface children and hands over to buildSurface(), which
 * fills the renderer and collider and passes shoulder triangles to buildShoulders() when they are
 * ground of their own. The drawn meshes come from meshOf() as functions that run later, while
 * colliders get their triangles at once. registerTypes() connects the same fields to scene data.
 */
#include "engine/road/spline_road.hpp"

#include <functional>
#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"

#include "engine/physics/colliders.hpp"
#include "engine/physics/surface_materials.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace engine {

namespace {
// Looks the child up by name first, so authored children are reused and a second rebuild adds no
// duplicates. A created child takes the parent's layer and tag; a found one keeps its own.
GameObject& childNamed(GameObject& parent, const char* name) {
  if (Transform* t = parent.transform().find(name)) return t->gameObject();
  GameObject* child = GameObject::create(name);
  child->setLayer(parent.layer());
  child->setTag(parent.tag());
  child->transform().setParent(&parent.transform(), false);
  return *child;
}
}  // namespace

void SplineRoad::awake() { rebuild(); }

void SplineRoad::rebuild() {
  // The order matters: the mesh is built from the samples, and buildSurface() reads mesh_.
  samples_ = sampleRoad(shape);
  mesh_ = buildRoadMesh(shape, samples_);
  // An empty point list gives no samples either, but draws no warning; points that yield no
  // samples do.
  if (samples_.empty() && !shape.points.empty())
    log::warning("SplineRoad " + gameObject().name() + ": needs at least two distinct points");

  GameObject& markerObject = childNamed(gameObject(), "Marker");
  RoadMarker* m = markerObject.getComponent<RoadMarker>();
  if (!m) m = &markerObject.addComponent<RoadMarker>();
  // The road's values overwrite what the marker held, including a materialType read from scene
  // data.
  m->road = this;
  m->materialType = materialType;
  marker_ = m;

  // The surface sits in the road's own frame so the mesh vertices need no conversion.
  GameObject& surfaceObject = childNamed(markerObject, "Surface");
  // Marker and Surface are both reset, because an offset, turn or scale on either one would move
  // the surface away from the centre line in samples_.
  surfaceObject.transform().setLocalPosition({});
  surfaceObject.transform().setLocalRotation(Quat::identity());
  surfaceObject.transform().setLocalScale(Vec3::one());
  markerObject.transform().setLocalPosition({});
  markerObject.transform().setLocalRotation(Quat::identity());
  markerObject.transform().setLocalScale(Vec3::one());
  surface_ = &surfaceObject;
  if (!samples_.empty()) buildSurface(surfaceObject);
}

namespace {

// The drawn mesh of some triangles of the road, made when it is first drawn.
std::function<std::shared_ptr<Mesh>()> meshOf(const RoadMesh& road, std::vector<int> triangles) {
  // The arrays are captured by value, so the function still works after mesh_ has been rebuilt or
  // the road is gone. All vertices are kept even for a subset of the triangles, which lets the
  // indices be used without renumbering.
  return [vertices = road.vertices, normals = road.normals, uvs = road.uvs,
          triangles = std::move(triangles)] {
    auto m = std::make_shared<Mesh>();
    m->vertices.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      Vertex v;
      v.position = vertices[i];
      v.normal = normals[i];
      v.uv = uvs[i];
      m->vertices.push_back(v);
    }
    // The renderer's winding: each triangle faces the side its normals point to.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
      m->addTriangle(std::uint32_t(triangles[i]), std::uint32_t(triangles[i + 1]),
                     std::uint32_t(triangles[i + 2]));
    m->changed();
    return m;
  };
}

}  // namespace

void SplineRoad::buildSurface(GameObject& surface) const {
  // With shoulders of their own, each span's three quads are shoulder, road, shoulder.
  const bool split = shoulder && shape.embankment > 0;
  // A span is 6 triangles, so 18 indices: for the first span 0 to 5 are one shoulder, 6 to 11 the
  // road and 12 to 17 the other shoulder. Without the split, any embankment triangles stay in the
  // road list and are drawn and collided with as road.
  std::vector<int> road, sides;
  if (split) {
    for (std::size_t i = 0; i + 17 < mesh_.indices.size(); i += 18) {
      sides.insert(sides.end(), mesh_.indices.begin() + std::ptrdiff_t(i),
                   mesh_.indices.begin() + std::ptrdiff_t(i + 6));
      road.insert(road.end(), mesh_.indices.begin() + std::ptrdiff_t(i + 6),
                  mesh_.indices.begin() + std::ptrdiff_t(i + 12));
      sides.insert(sides.end(), mesh_.indices.begin() + std::ptrdiff_t(i + 12),
                   mesh_.indices.begin() + std::ptrdiff_t(i + 18));
    }
  } else {
    road = mesh_.indices;
  }
  MeshRenderer* renderer = surface.getComponent<MeshRenderer>();
  if (!renderer) renderer = &surface.addComponent<MeshRenderer>();
  renderer->setMeshSource(meshOf(mesh_, road));
  if (split) buildShoulders(sides);
  // The drawn mesh is set before this point, so a road without a collider is still visible.
  if (!collider) return;
  MeshCollider* c = surface.getComponent<MeshCollider>();
  if (!c) c = &surface.addComponent<MeshCollider>();
  c->vertices = mesh_.vertices;
  // The collider takes the same triangle list as the renderer, so split-off shoulders are not part
  // of the road's collider.
  c->triangles = road;
  c->refresh();
}

// Reached only when the split is on, which requires shoulder to hold a value; the dereference of
// shoulder below relies on that. The child hangs directly under the road object, not under the
// marker.
void SplineRoad::buildShoulders(const std::vector<int>& triangles) const {
  GameObject& sides = childNamed(const_cast<GameObject&>(gameObject()), "Shoulders");
  sides.transform().setLocalPosition({});
  sides.transform().setLocalRotation(Quat::identity());
  sides.transform().setLocalScale(Vec3::one());
  MeshRenderer* renderer = sides.getComponent<MeshRenderer>();
  if (!renderer) renderer = &sides.addComponent<MeshRenderer>();
  renderer->material().color = shoulderColor;
  renderer->setMeshSource(meshOf(mesh_, triangles));
  if (!collider) return;
  MeshCollider* c = sides.getComponent<MeshCollider>();
  if (!c) c = &sides.addComponent<MeshCollider>();
  c->vertices = mesh_.vertices;
  c->triangles = triangles;
  c->surface = *shoulder;
  // Called last, after the vertices, triangles and surface have all been assigned.
  c->refresh();
}

std::vector<RoadSample> SplineRoad::worldSamples() const {
  // Works on a copy, so samples_ stays in the road's frame. bankDegrees and distance are carried
  // over unchanged, which means distance is still measured in that frame even if the transform
  // scales.
  std::vector<RoadSample> out = samples_;
  const Transform& t = transform();
  for (RoadSample& s : out) {
    s.position = t.transformPoint(s.position);
    s.forward = t.transformDirection(s.forward);
    s.right = t.transformDirection(s.right);
    s.up = t.transformDirection(s.up);
  }
  return out;
}

void SplineRoad::registerTypes() {
  ComponentRegistry::add<SplineRoad>("SplineRoad", [](SplineRoad& r, FieldReader& f) {
    f.required("points", r.shape.points);
    f.field("banking", r.shape.banking);
    f.field("width", r.shape.width);
    f.field("closed", r.shape.closed);
    f.field("spacing", r.shape.spacing);
    f.field("embankment", r.shape.embankment).field("groundLevel", r.shape.groundLevel);
    f.field("materialType", r.materialType);
    f.field("collider", r.collider).field("shoulderColor", r.shoulderColor);
    std::string shoulder;
    f.field("shoulder", shoulder);
    // An absent or empty name leaves shoulder as it was. A name that surfaceMaterialNamed() does
    // not know is reported together with the accepted names.
    if (!shoulder.empty()) {
      r.shoulder = surfaceMaterialNamed(shoulder);
      if (!r.shoulder)
        f.fail("shoulder \"" + shoulder + "\" is not one of " + surfaceMaterialNames());
    }
    if (f.has("points") && r.shape.points.size() < 2)
      f.fail("field \"points\" needs at least two points");
    // Written as a negated comparison so that NaN is rejected along with zero and negative widths.
    if (!(r.shape.width > 0)) f.fail("field \"width\" must be positive");
  });
  ComponentRegistry::add<RoadMarker>(
      "RoadMarker", [](RoadMarker& m, FieldReader& f) { f.field("materialType", m.materialType); });
}

}  // namespace engine
