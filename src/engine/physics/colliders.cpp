/*
 * Turns collider fields into shape descriptions at the object's world scale and ties each
 * collider's lifetime to the physics scene. Enabling a collider or calling refresh() only
 * registers it or marks it dirty with the scene; neither builds a shape here. detach() takes the
 * shape out of the world again, and onDisable() runs it before the scene drops the collider.
 */
#include "engine/physics/colliders.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/index.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/terrain/terrain.hpp"

namespace engine {
namespace {

Vec3 absolute(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A collider given nothing to collide with makes no shape, and says so.
std::nullopt_t noShape(const char* type, const Collider& c, const char* lacking) {
  log::warning(std::string(type) + " on " + c.gameObject().name() + " has " + lacking +
               "; it does not collide");
  return std::nullopt;
}

}  // namespace

void Collider::onEnable() { PhysicsScene::instance().addCollider(this); }

void Collider::onDisable() {
  detach();
  PhysicsScene::instance().removeCollider(this);
}

// May follow an earlier onDisable(); detach() then finds its pointers already null and destroys
// nothing twice.
void Collider::onDestroy() { onDisable(); }

void Collider::refresh() { PhysicsScene::instance().markDirty(this); }

// A body of the collider's own is destroyed together with its shape. A shape on a Rigidbody is
// removed only if that component still has a body of the generation recorded here; otherwise
// shape_ is just forgotten.
void Collider::detach() {
  if (ownBody_) {
    PhysicsScene::instance().world().destroyBody(ownBody_);
  } else if (shape_) {
    Rigidbody* rb = rigidbody_.get();
    if (rb && rb->body() && rb->bodyGeneration() == rigidbodyGeneration_)
      rb->body()->removeShape(shape_);
  }
  ownBody_ = nullptr;
  shape_ = nullptr;
  rigidbody_.reset();
}

std::optional<ShapeDesc> BoxCollider::shapeDesc(Vec3 s) const {
  ShapeDesc d;
  d.kind = ShapeKind::Box;
  d.size = absolute(scale(size, s));
  return d;
}

std::optional<ShapeDesc> SphereCollider::shapeDesc(Vec3 s) const {
  ShapeDesc d;
  d.kind = ShapeKind::Sphere;
  const Vec3 a = absolute(s);
  // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, -3, 2) becomes
  // 1.5.
  d.radius = radius * std::max({a.x, a.y, a.z});
  return d;
}

std::optional<ShapeDesc> CapsuleCollider::shapeDesc(Vec3 s) const {
  ShapeDesc d;
  d.kind = ShapeKind::Capsule;
  d.direction = std::clamp(direction, 0, 2);
  const Vec3 a = absolute(s);
  const float axis[3] = {a.x, a.y, a.z};
  // The radius follows the larger of the two axes across the capsule, the height its own axis.
  // Direction 1, radius 0.5 and height 2 at scale (2, 3, 1) give radius 1 and height 6.
  float across = 0;
  for (int i = 0; i < 3; ++i)
    if (i != d.direction) across = std::max(across, axis[i]);
  d.radius = radius * across;
  d.height = height * axis[d.direction];
  return d;
}

std::optional<ShapeDesc> MeshCollider::shapeDesc(Vec3 s) const {
  if (vertices.empty()) return noShape("MeshCollider", *this, "no vertices");
  ShapeDesc d;
  d.kind = ShapeKind::Mesh;
  d.convex = convex;
  d.indices = triangles;
  d.vertices.reserve(vertices.size());
  for (Vec3 v : vertices) d.vertices.push_back(scale(v, s));
  return d;
}

void TerrainCollider::setTerrain(const Terrain& terrain) {
  copyTerrain(terrain);
  refresh();
}

// Leaves refresh() to setTerrain(), so shapeDesc() can call this without marking the collider
// dirty again. Heights are stored row by row along x: with 3 columns, sample x = 1, z = 2 lands at
// index 7.
void TerrainCollider::copyTerrain(const Terrain& terrain) {
  const Vec3 spacing = terrain.heightmapScale();
  columns = rows = terrain.heightmapResolution();
  cellSize = {spacing.x, spacing.z};
  heights.resize(toIndex(columns) * toIndex(rows));
  for (int z = 0; z < rows; ++z)
    for (int x = 0; x < columns; ++x)
      heights[toIndex(z) * toIndex(columns) + toIndex(x)] = terrain.getHeight(x, z);
}

std::optional<ShapeDesc> TerrainCollider::shapeDesc(Vec3 s) const {
  if (activeTerrain) {
    if (Terrain* terrain = Terrain::activeTerrain())
      const_cast<TerrainCollider*>(this)->copyTerrain(*terrain);
    else
      log::warning("TerrainCollider on " + gameObject().name() +
                   ": no active terrain; using its own grid");
  }
  // One cell needs two samples each way.
  if (columns < 2 || rows < 2) return noShape("TerrainCollider", *this, "no height grid");
  ShapeDesc d;
  d.kind = ShapeKind::Heightfield;
  d.columns = columns;
  d.rows = rows;
  d.cellSize = {cellSize.x * std::fabs(s.x), cellSize.y * std::fabs(s.z)};
  d.heights = heights;
  for (float& h : d.heights) h *= s.y;
  return d;
}

}  // namespace engine
