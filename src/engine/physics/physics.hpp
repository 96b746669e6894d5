#pragma once
// The physics facade game code uses: ray casts, gravity and the layer collision matrix. The
// simulation itself runs as an engine module (installed with the first physics component),
// stepped at the engine's fixed step: sync moved transforms in, simulate, write bodies back,
// report trigger entries.
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/layers.hpp"
#include "engine/math/vec.hpp"

namespace engine {

class Collider;
class GameObject;
class PhysicsWorld;
class Rigidbody;

struct RaycastHit {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;  // the collider's object
  Rigidbody* rigidbody = nullptr;    // the body the collider belongs to, if any
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Nearest collider hit along the ray within maxDistance whose object's layer is in `mask`.
  static std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                           float maxDistance = kInfinity,
                                           LayerMask mask = kAllLayers, bool hitTriggers = true);
  // The same against the world as the last physics step left it: colliders created or moved
  // since are not put into the world first. For views (a camera keeping clear of walls) that
  // must not change when the simulation sees them, so that a race runs the same with or without.
  static std::optional<RaycastHit> raycastAsStepped(Vec3 origin, Vec3 direction,
                                                    float maxDistance = kInfinity,
                                                    LayerMask mask = kAllLayers,
                                                    bool hitTriggers = true);

  static Vec3 gravity();
  static void setGravity(Vec3 g);
  // Bodies on layers a and b stop (or resume) colliding with each other.
  static void ignoreLayerCollision(int a, int b, bool ignore = true);
  static void ignoreLayerCollision(std::string_view a, std::string_view b, bool ignore = true);
  static bool getIgnoreLayerCollision(int a, int b);

  // The box (lowest, highest corner) around every static, non-trigger collider: where the
  // ground is. nullopt when there is none.
  static std::optional<std::pair<Vec3, Vec3>> staticBounds();

  // Puts new colliders and moved transforms into the world (the step and ray casts do this).
  static void syncTransforms();
  // One physics step outside the engine loop (tools and tests).
  static void step(float dt);
  // Adds the physics module to the engine; idempotent.
  static void install();
  // Engine-internal: the world the components live in.
  static PhysicsWorld& world();
};

}  // namespace engine
