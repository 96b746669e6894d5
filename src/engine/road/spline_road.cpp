#include "engine/road/spline_road.hpp"

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace engine {

namespace {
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
  samples_ = sampleRoad(shape);
  mesh_ = buildRoadMesh(shape, samples_);
  if (samples_.empty() && !shape.points.empty())
    log::warning("SplineRoad " + gameObject().name() + ": needs at least two distinct points");

  GameObject& markerObject = childNamed(gameObject(), "Marker");
  RoadMarker* m = markerObject.getComponent<RoadMarker>();
  if (!m) m = &markerObject.addComponent<RoadMarker>();
  m->road = this;
  m->materialType = materialType;
  marker_ = m;

  // The surface sits in the road's own frame so the mesh vertices need no conversion.
  GameObject& surfaceObject = childNamed(markerObject, "Surface");
  surfaceObject.transform().setLocalPosition({});
  surfaceObject.transform().setLocalRotation(Quat::identity());
  surfaceObject.transform().setLocalScale(Vec3::one());
  markerObject.transform().setLocalPosition({});
  markerObject.transform().setLocalRotation(Quat::identity());
  markerObject.transform().setLocalScale(Vec3::one());
  surface_ = &surfaceObject;
  if (!samples_.empty()) buildSurface(surfaceObject);
}

void SplineRoad::buildSurface(GameObject& surface) const {
  MeshRenderer* renderer = surface.getComponent<MeshRenderer>();
  if (!renderer) renderer = &surface.addComponent<MeshRenderer>();
  // The drawn mesh is made when it is first drawn.
  renderer->setMeshSource([road = mesh_] {
    auto m = std::make_shared<Mesh>();
    m->vertices.reserve(road.vertices.size());
    for (std::size_t i = 0; i < road.vertices.size(); ++i) {
      Vertex v;
      v.position = road.vertices[i];
      v.normal = road.normals[i];
      v.uv = road.uvs[i];
      m->vertices.push_back(v);
    }
    // The renderer's winding: each triangle faces the side its normals point to.
    for (std::size_t i = 0; i + 2 < road.indices.size(); i += 3)
      m->addTriangle(std::uint32_t(road.indices[i]), std::uint32_t(road.indices[i + 1]),
                     std::uint32_t(road.indices[i + 2]));
    m->changed();
    return m;
  });
  if (!collider) return;
  MeshCollider* c = surface.getComponent<MeshCollider>();
  if (!c) c = &surface.addComponent<MeshCollider>();
  c->vertices = mesh_.vertices;
  c->triangles = mesh_.indices;
  c->refresh();
}

std::vector<RoadSample> SplineRoad::worldSamples() const {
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
    f.field("collider", r.collider);
    if (f.has("points") && r.shape.points.size() < 2)
      f.fail("field \"points\" needs at least two points");
    if (!(r.shape.width > 0)) f.fail("field \"width\" must be positive");
  });
  ComponentRegistry::add<RoadMarker>(
      "RoadMarker", [](RoadMarker& m, FieldReader& f) { f.field("materialType", m.materialType); });
}

}  // namespace engine
