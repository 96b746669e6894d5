/*
 * Registers Rigidbody and the collider components by name, each with a reader that fills a
 * component from its data fields. Collider readers first run readCollider for the shared fields,
 * then read and check their own. Bad values are reported through FieldReader::fail, and reading
 * carries on afterwards, so one component can report several problems.
 */
#include "engine/physics/physics_components.hpp"

#include <string>

#include "engine/core/component_registry.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/surface_materials.hpp"

namespace engine {
namespace {

void readCollider(Collider& c, FieldReader& f) {
  f.field("isTrigger", c.isTrigger).field("center", c.center);
  std::string surface;
  f.field("surface", surface);
  // With no surface named, the collider keeps the material it already has.
  if (surface.empty()) return;
  if (auto material = surfaceMaterialNamed(surface))
    c.surface = *material;
  else
    f.fail("surface \"" + surface + "\" is not one of " + surfaceMaterialNames());
}

void readRigidbody(Rigidbody& r, FieldReader& f) {
  // These start from the body's current values because they are written back below.
  float mass = r.mass(), drag = r.drag(), angularDrag = r.angularDrag();
  bool gravity = r.useGravity(), kinematic = r.isKinematic();
  Vec3 com;
  f.field("mass", mass).field("drag", drag).field("angularDrag", angularDrag);
  f.field("useGravity", gravity).field("isKinematic", kinematic);
  // Unlike the others, com isn't loaded from the body first, so it is applied only when the field
  // is present.
  if (f.has("centerOfMass")) {
    f.field("centerOfMass", com);
    r.setCenterOfMass(com);
  }
  // The negated test also catches NaN; a refused mass never reaches setMass.
  if (!(mass > 0))
    f.fail("mass must be positive");
  else
    r.setMass(mass);
  r.setDrag(drag);
  r.setAngularDrag(angularDrag);
  r.setUseGravity(gravity);
  r.setKinematic(kinematic);
}

}  // namespace

void registerPhysicsComponents() {
  ComponentRegistry::add<Rigidbody>("Rigidbody", readRigidbody);
  ComponentRegistry::add<BoxCollider>("BoxCollider", [](BoxCollider& c, FieldReader& f) {
    readCollider(c, f);
    f.field("size", c.size);
  });
  ComponentRegistry::add<SphereCollider>("SphereCollider", [](SphereCollider& c, FieldReader& f) {
    readCollider(c, f);
    f.field("radius", c.radius);
    if (!(c.radius > 0)) f.fail("radius must be positive");
  });
  ComponentRegistry::add<CapsuleCollider>(
      "CapsuleCollider", [](CapsuleCollider& c, FieldReader& f) {
        readCollider(c, f);
        f.field("radius", c.radius).field("height", c.height).field("direction", c.direction);
        if (!(c.radius > 0)) f.fail("radius must be positive");
        // The collider clamps direction to this range itself, so the check serves to report the
        // mistake.
        if (c.direction < 0 || c.direction > 2) f.fail("direction must be 0 (x), 1 (y) or 2 (z)");
      });
  ComponentRegistry::add<MeshCollider>("MeshCollider", [](MeshCollider& c, FieldReader& f) {
    readCollider(c, f);
    f.field("vertices", c.vertices).field("triangles", c.triangles).field("convex", c.convex);
    // Six indices make two triangles; seven are refused.
    if (c.triangles.size() % 3 != 0) f.fail("triangles must hold three indices per triangle");
    // Stops at the first bad index, so a broken mesh gives one message. With 4 vertices, 0 to 3
    // are valid.
    for (int i : c.triangles)
      if (i < 0 || i >= int(c.vertices.size())) {
        f.fail("triangle index " + std::to_string(i) + " is outside the vertices");
        break;
      }
  });
  ComponentRegistry::add<TerrainCollider>(
      "TerrainCollider", [](TerrainCollider& c, FieldReader& f) {
        readCollider(c, f);
        f.field("columns", c.columns).field("rows", c.rows).field("cellSize", c.cellSize);
        f.field("heights", c.heights).field("activeTerrain", c.activeTerrain);
        // Negative counts are taken as 0, because converting them to size_t would give huge
        // numbers. A 3 by 2 grid needs 6 heights. An empty grid passes here, and shapeDesc turns
        // it down later. With activeTerrain the heights are copied from the terrain, so they
        // aren't checked.
        if (!c.activeTerrain && c.heights.size() != std::size_t(c.columns > 0 ? c.columns : 0) *
                                                        std::size_t(c.rows > 0 ? c.rows : 0))
          f.fail("heights must hold columns × rows values");
      });
}

}  // namespace engine
