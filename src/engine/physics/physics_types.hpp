#pragma once
// Plain value types of the physics world: poses, shape descriptions and ray-cast results. Units
// are metres, seconds, kilograms and newtons; y is up.
#include <cstdint>
#include <vector>

#include "engine/core/layers.hpp"  // LayerMask, kAllLayers
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"

namespace engine {

class PhysicsBody;
struct PhysicsShape;

struct Pose {
  Vec3 position;
  Quat rotation;
  bool operator==(const Pose&) const = default;
};

// How a body moves: static bodies never move by physics (but follow their pose when it is set),
// kinematic bodies are moved only by their owner, dynamic bodies are simulated, trigger bodies
// only report what enters them.
enum class BodyType { Static, Kinematic, Dynamic, Trigger };

enum class ShapeKind { Box, Sphere, Capsule, Mesh, Heightfield };

// A collision shape in the body's frame. Only the fields of its kind are read.
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vec3 size{1, 1, 1};          // Box: full extents
  float radius = 0.5f;         // Sphere, Capsule
  float height = 2.0f;         // Capsule: full height including both caps
  int direction = 1;           // Capsule axis: 0 x, 1 y, 2 z
  std::vector<Vec3> vertices;  // Mesh
  std::vector<int> indices;    // Mesh: three per triangle
  bool convex = false;  // Mesh: use the convex hull of the vertices (needed on moving bodies)
  // Heightfield: `columns` × `rows` samples (x by z), row-major from the -x,-z corner, spaced
  // `cellSize` apart; heights in metres. The grid starts at the shape's origin and extends into
  // +x/+z.
  int columns = 0;
  int rows = 0;
  Vec2 cellSize{1, 1};
  std::vector<float> heights;
};

// What a collider's surface is made of, as a tyre feels it, relative to a paved road: the tyres'
// friction is scaled by `grip`; `rollingResistance` (a share of the wheel's load) and `softness`
// (a share of the load per (m/s)², the wheel sinking in and ploughing) hold a rolling wheel back
// on top of the tyre's own rolling resistance.
struct SurfaceMaterial {
  float grip = 1;
  float rollingResistance = 0;
  float softness = 0;
  bool operator==(const SurfaceMaterial&) const = default;
};

struct ShapeHit {
  PhysicsShape* shape = nullptr;  // the collider that was hit
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

}  // namespace engine
