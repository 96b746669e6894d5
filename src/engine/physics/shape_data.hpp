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

// A triangle mesh whose bounding-volume tree is built when something first looks inside it (a
// contact test or a ray), not when the collider is made: a scene has long road meshes that no car
// comes near in a short race. Contact tests reach it through processAllTriangles; ray casts must
// call prepare() before Bullet's own ray test, which reads the tree directly.
class LazyBvhTriangleMeshShape : public btBvhTriangleMeshShape {
 public:
  explicit LazyBvhTriangleMeshShape(btStridingMeshInterface* mesh);
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;
  // Builds the tree if it is not built yet (the same tree an eager build makes).
  void prepare() const;
};

// Builds the Bullet shape for `desc`; returns nullptr (after logging why) for an unusable one.
std::unique_ptr<ShapeData> buildShape(const ShapeDesc& desc);

// Makes a leaf shape ready for Bullet's ray test (builds a lazy mesh's tree).
void prepareForRays(const btCollisionShape& shape);

}  // namespace engine
