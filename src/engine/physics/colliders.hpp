#pragma once
// Collider components. A collider under a Rigidbody (on its object or a child) is part of that
// body; one without is static and follows its transform when it is moved. A trigger collider
// reports every collider of a moving body (dynamic or kinematic) that enters it, once per entry,
// to the components of its object through onTriggerEnter; a trigger riding on a body also sees
// static colliders, never its own body's. Triggers do not enter each other. Disabling a collider
// takes it out of collision and ray casts at once; colliders join the world at the next physics
// step or ray cast.
// Scene data fields: "isTrigger", "center", and per shape: BoxCollider "size"; SphereCollider
// "radius"; CapsuleCollider "radius", "height", "direction" (0 x, 1 y, 2 z); MeshCollider
// "vertices", "triangles" (three indices each), "convex"; TerrainCollider "columns", "rows",
// "cellSize", "heights" or "activeTerrain": true (the engine terrain in use). Every collider also
// takes "surface": one of the names of surfaceMaterialNamed (default "road").
#include <optional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/physics_types.hpp"

namespace engine {

class PhysicsBody;
class Rigidbody;
class Terrain;

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center;
  SurfaceMaterial surface;  // what wheels rolling on it feel (takes effect when it is attached)

  // The Rigidbody this collider is part of (null for static colliders and before it entered
  // the world).
  Rigidbody* attachedRigidbody() const { return rigidbody_.get(); }
  // Rebuilds the shape after its fields changed.
  void refresh();
  // Engine-internal: the shape in the world, null while outside it.
  PhysicsShape* shape() const { return shape_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 protected:
  // The shape at the object's world scale; nothing when the fields make no shape.
  virtual std::optional<ShapeDesc> shapeDesc(Vec3 scale) const = 0;

 private:
  friend class PhysicsScene;
  friend class Rigidbody;
  void detach();

  PhysicsShape* shape_ = nullptr;
  PhysicsBody* ownBody_ = nullptr;  // static colliders and triggers have their own body
  Ref<Rigidbody> rigidbody_;
  unsigned rigidbodyGeneration_ = 0;
  unsigned long long seenVersion_ = 0;
  unsigned long long followOrder_ = 0;  // its place among the scene's colliders
  Vec3 seenScale_;
  int layer_ = 0;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};

 protected:
  std::optional<ShapeDesc> shapeDesc(Vec3 scale) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

 protected:
  std::optional<ShapeDesc> shapeDesc(Vec3 scale) const override;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;

 protected:
  std::optional<ShapeDesc> shapeDesc(Vec3 scale) const override;
};

class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  bool convex = false;

 protected:
  std::optional<ShapeDesc> shapeDesc(Vec3 scale) const override;
};

class TerrainCollider : public Collider {
 public:
  // A height grid: columns × rows samples (x by z) `cellSize` apart, starting at the object.
  int columns = 0;
  int rows = 0;
  Vec2 cellSize{1, 1};
  std::vector<float> heights;
  // Takes the engine terrain in use when the collider enters the world.
  bool activeTerrain = false;
  // Copies the grid of an engine terrain (its heights at its size).
  void setTerrain(const Terrain& terrain);

 protected:
  void copyTerrain(const Terrain& terrain);
  std::optional<ShapeDesc> shapeDesc(Vec3 scale) const override;
};

}  // namespace engine
