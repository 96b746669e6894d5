#pragma once
// The Bullet side of a PhysicsShape (engine-internal).
#include <memory>
#include <vector>

#include "engine/physics/bullet_convert.hpp"

namespace engine {

struct ShapeData {
  std::unique_ptr<btCollisionShape> shape;
  btTransform offset = btTransform::getIdentity();  // shape origin in the collider's frame
  // Storage the shape points into (meshes and heightfields).
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::vector<float> heights;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
};

// Builds the Bullet shape for `desc`; returns nullptr (after logging why) for an unusable one.
std::unique_ptr<ShapeData> buildShape(const ShapeDesc& desc);

}  // namespace engine
