#pragma once

namespace engine {

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and
// TerrainCollider for scene and template data.
void registerPhysicsComponents();

}  // namespace engine
