/*
 * Turns a plain shape description into a Bullet collision shape, checking the numbers first,
 * because Bullet reads vertices, indices and heights without checks of its own. Meshes and
 * heightfields are read through raw pointers, so their arrays are copied into the ShapeData, which
 * has to live as long as the shape. A triangle mesh gets its search tree only on the first query
 * that needs it, or earlier through prepareForRays.
 */
#include "engine/physics/shape_data.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/log.hpp"

namespace engine {
namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Logs the reason and gives null, so a case can bail out in one statement; the half-filled
// ShapeData is freed on the way out.
std::unique_ptr<ShapeData> fail(const std::string& why) {
  log::error("Physics shape rejected: " + why);
  return nullptr;
}

}  // namespace

// The last argument puts off building the tree; the one before it asks for quantized bounds in the
// tree once it is built.
LazyBvhTriangleMeshShape::LazyBvhTriangleMeshShape(btStridingMeshInterface* mesh)
    : btBvhTriangleMeshShape(mesh, true, false) {}

void LazyBvhTriangleMeshShape::processAllTriangles(btTriangleCallback* callback,
                                                   const btVector3& aabbMin,
                                                   const btVector3& aabbMax) const {
  // The base class walks the tree without checking that it exists.
  prepare();
  btBvhTriangleMeshShape::processAllTriangles(callback, aabbMin, aabbMax);
}

// Builds the tree at most once. The first call writes to the shape despite the const, so it must
// not overlap another query of the same shape.
void LazyBvhTriangleMeshShape::prepare() const {
  // Building changes nothing a caller can see but the tree itself.
  auto* self = const_cast<LazyBvhTriangleMeshShape*>(this);
  if (!self->getOptimizedBvh()) self->buildOptimizedBvh();
}

// Bullet's ray test on a triangle mesh goes straight to the tree and bypasses processAllTriangles,
// so this has to run before the cast. It looks only at the shape given, not at the children of a
// compound.
void prepareForRays(const btCollisionShape& shape) {
  if (shape.getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
    if (auto* lazy = dynamic_cast<const LazyBvhTriangleMeshShape*>(&shape)) lazy->prepare();
}

std::unique_ptr<ShapeData> buildShape(const ShapeDesc& d) {
  auto data = std::make_unique<ShapeData>();
  switch (d.kind) {
    case ShapeKind::Box: {
      // Negative sizes are accepted through their absolute value: -4 gives a half extent of 2, and
      // 0 gives 0.001.
      if (!finite(d.size)) return fail("box size is not finite");
      // A flat box is legal (a ground plate); keep a sliver so the solver has a volume.
      Vec3 half{std::max(std::fabs(d.size.x), 0.002f) * 0.5f,
                std::max(std::fabs(d.size.y), 0.002f) * 0.5f,
                std::max(std::fabs(d.size.z), 0.002f) * 0.5f};
      data->shape = std::make_unique<btBoxShape>(toBt(half));
      break;
    }
    case ShapeKind::Sphere:
      // Written as !(radius > 0) so that NaN is refused too.
      if (!(d.radius > 0) || !std::isfinite(d.radius))
        return fail("sphere radius must be positive");
      data->shape = std::make_unique<btSphereShape>(d.radius);
      break;
    case ShapeKind::Capsule: {
      if (!(d.radius > 0) || !std::isfinite(d.radius) || !std::isfinite(d.height))
        return fail("capsule radius must be positive");
      // Bullet's height is the cylinder part only; ours includes both caps.
      float cylinder = std::max(d.height - 2 * d.radius, 0.0f);
      // Height 2 with radius 0.5 leaves a cylinder of 1; height 0.8 would leave -0.2, so it
      // becomes 0 and the capsule is a sphere of radius 0.5. Any direction but 0 and 2 means the Y
      // axis.
      if (d.direction == 0)
        data->shape = std::make_unique<btCapsuleShapeX>(d.radius, cylinder);
      else if (d.direction == 2)
        data->shape = std::make_unique<btCapsuleShapeZ>(d.radius, cylinder);
      else
        data->shape = std::make_unique<btCapsuleShape>(d.radius, cylinder);
      break;
    }
    case ShapeKind::Mesh: {
      if (d.vertices.empty()) return fail("mesh has no vertices");
      for (Vec3 v : d.vertices)
        if (!finite(v)) return fail("mesh vertex is not finite");
      if (d.convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false skips the bounds update per point; recalcLocalAabb does it once at the
        // end. Indices are ignored for a convex hull.
        for (Vec3 v : d.vertices) hull->addPoint(toBt(v), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        data->shape = std::move(hull);
        break;
      }
      if (d.indices.size() < 3 || d.indices.size() % 3 != 0)
        return fail("mesh index count must be a positive multiple of 3");
      const int count = int(d.vertices.size());
      for (int i : d.indices)
        if (i < 0 || i >= count) return fail("mesh index " + std::to_string(i) + " out of range");
      for (Vec3 v : d.vertices) data->vertices.insert(data->vertices.end(), {v.x, v.y, v.z});
      data->indices = d.indices;
      // Keeps pointers into both vectors, so they are filled before this and must not grow or
      // shrink afterwards.
      data->mesh = std::make_unique<btTriangleIndexVertexArray>(
          int(data->indices.size() / 3), data->indices.data(), int(3 * sizeof(int)), count,
          data->vertices.data(), int(3 * sizeof(btScalar)));
      {
        // The bounds of the vertices the triangles use, in one pass: what the mesh shape would
        // find with six passes of its own over every triangle.
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (int i : data->indices) {
          const btVector3 v(data->vertices[3 * std::size_t(i)],
                            data->vertices[3 * std::size_t(i) + 1],
                            data->vertices[3 * std::size_t(i) + 2]);
          lo.setMin(v);
          hi.setMax(v);
        }
        // Must come before the shape is made, since its constructor takes these bounds if they are
        // present.
        data->mesh->setPremadeAabb(lo, hi);
      }
      data->shape = std::make_unique<LazyBvhTriangleMeshShape>(data->mesh.get());
      break;
    }
    case ShapeKind::Heightfield: {
      if (d.columns < 2 || d.rows < 2) return fail("heightfield needs at least 2×2 samples");
      // Widened before multiplying, so large grids cannot overflow int.
      if (d.heights.size() != std::size_t(d.columns) * std::size_t(d.rows))
        return fail("heightfield has " + std::to_string(d.heights.size()) + " heights for " +
                    std::to_string(d.columns) + "×" + std::to_string(d.rows) + " samples");
      if (!(d.cellSize.x > 0) || !(d.cellSize.y > 0))
        return fail("heightfield cell size must be positive");
      data->heights = d.heights;
      float lo = data->heights[0], hi = data->heights[0];
      for (float h : data->heights) {
        if (!std::isfinite(h)) return fail("heightfield height is not finite");
        lo = std::min(lo, h);
        hi = std::max(hi, h);
      }
      // A level field at 5 gets the range 5 to 5.001. The offset below uses the same range, so the
      // surface still ends up at 5.
      if (hi - lo < 1e-3f) hi = lo + 1e-3f;
      auto field = std::make_unique<btHeightfieldTerrainShape>(
          d.columns, d.rows, data->heights.data(), lo, hi, 1, false);
      // Y is the up axis, so cellSize.y scales Z and heights stay as given. With 5 columns of
      // width 2, Bullet's grid spans -4 to 4 in X, and the offset of 4 moves it to 0 to 8.
      field->setLocalScaling(btVector3(d.cellSize.x, 1, d.cellSize.y));
      // Bullet centres the grid on its bounds; ours starts at the origin.
      data->offset.setOrigin(btVector3(static_cast<float>(d.columns - 1) * d.cellSize.x * 0.5f,
                                       (lo + hi) * 0.5f,
                                       static_cast<float>(d.rows - 1) * d.cellSize.y * 0.5f));
      data->shape = std::move(field);
      break;
    }
  }
  return data;
}

}  // namespace engine
