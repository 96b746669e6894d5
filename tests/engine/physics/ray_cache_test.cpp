// raycastNear finds what raycast finds, however the world changes between the casts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/physics_world.hpp"

namespace engine {
namespace {

ShapeDesc box(Vec3 size) {
  ShapeDesc d;
  d.size = size;
  return d;
}

// A bumpy 40 m square of triangles, 2 m cells, like a stretch of road with its shoulders.
ShapeDesc bumpyMesh(std::mt19937& rng) {
  ShapeDesc d;
  d.kind = ShapeKind::Mesh;
  std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
  const int n = 21;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) d.vertices.push_back({x * 2.0f - 20, 1 + bump(rng), z * 2.0f});
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      const int a = z * n + x, b = a + 1, c = a + n, e = c + 1;
      d.indices.insert(d.indices.end(), {a, c, b, b, c, e});
    }
  return d;
}

struct RayCacheTest : ::testing::Test {
  PhysicsWorld world;
  std::mt19937 rng{5};
  PhysicsBody* road = nullptr;
  PhysicsBody* prop = nullptr;
  PhysicsBody* car = nullptr;
  PhysicsShape* propShape = nullptr;
  PhysicsShape *groundShape = nullptr, *roadShape = nullptr, *fieldShape = nullptr,
               *ballShape = nullptr;
  std::set<const PhysicsShape*> hit;  // every collider a compared cast landed on

  void SetUp() override {
    groundShape =
        world.createBody(BodyType::Static, {{0, -0.5f, 0}, {}})->addShape(box({400, 1, 400}));
    road = world.createBody(BodyType::Static,
                            {{5, 0.2f, -10}, Quat::euler({2, 20, 1})});  // tilted and turned
    roadShape = road->addShape(bumpyMesh(rng));
    ShapeDesc field;
    field.kind = ShapeKind::Heightfield;
    field.columns = field.rows = 9;
    field.cellSize = {3, 3};
    for (int i = 0; i < 81; ++i) field.heights.push_back(0.5f + 0.4f * std::sin(float(i)));
    fieldShape = world.createBody(BodyType::Static, {{-40, 0, 0}, {}})->addShape(field);
    prop = world.createBody(BodyType::Static, {{0, 1.5f, 15}, Quat::euler({0, 30, 0})});
    propShape = prop->addShape(box({1, 3, 1}), {}, 3);
    ShapeDesc ball;
    ball.kind = ShapeKind::Sphere;
    ball.radius = 1;
    ballShape = world.createBody(BodyType::Static, {{6, 1.5f, 20}, {}})->addShape(ball);
    world.createBody(BodyType::Trigger, {{0, 1, 10}, {}})->addShape(box({60, 4, 2}));
    car = world.createBody(BodyType::Dynamic, {{3, 3, 12}, {}}, 1, 1000);
    car->addShape(box({2, 0.5f, 4}));
  }

  // Four wheels' rays at `at` (straight down or a little slanted), each through its own cache,
  // compared with the plain cast.
  void expectSameHits(std::vector<RayCache>& caches, Vec3 at, LayerMask mask,
                      const std::string& where) {
    std::uniform_real_distribution<float> slant(-0.2f, 0.2f);
    const Vec3 offsets[4] = {{-1, 0, 1.5f}, {1, 0, 1.5f}, {-1, 0, -1.5f}, {1, 0, -1.5f}};
    for (int w = 0; w < 4; ++w) {
      const Vec3 from = at + offsets[w];
      const Vec3 dir{slant(rng), -1, slant(rng)};
      const auto plain = world.raycast(from, dir, 6, mask, false, car);
      const auto near = world.raycastNear(caches[std::size_t(w)], from, dir, 6, mask, car);
      ASSERT_EQ(bool(plain), bool(near)) << where << " wheel " << w;
      if (!plain) continue;
      hit.insert(plain->shape);
      EXPECT_EQ(plain->shape, near->shape) << where << " wheel " << w;
      EXPECT_NEAR(plain->distance, near->distance, 1e-5f) << where;

      EXPECT_NEAR(plain->normal.x, near->normal.x, 1e-5f) << where;
      EXPECT_NEAR(plain->normal.y, near->normal.y, 1e-5f) << where;
      EXPECT_NEAR(plain->normal.z, near->normal.z, 1e-5f) << where;
    }
  }

  // A car sweeping the whole area row by row, a little over half a metre a cast. Its wheels miss
  // the heightfield's cell lines: a ray along an edge touches two triangles at one distance, and
  // either may be reported.
  void drive(std::vector<RayCache>& caches, LayerMask mask, const std::string& what) {
    int step = 0;
    for (float z = -29.63f; z <= 30; z += 2.5f, ++step)
      for (float i = 0; i <= 160; ++i) {
        const float x = step % 2 ? 29.77f - i * 0.6f : -66.23f + i * 0.6f;
        expectSameHits(caches, {x, 4.5f, z}, mask,
                       what + " at " + std::to_string(x) + ", " + std::to_string(z));
        if (HasFatalFailure()) return;
      }
  }
};

TEST_F(RayCacheTest, FindsWhatThePlainCastFindsOverEveryKindOfGround) {
  std::vector<RayCache> caches(4);
  drive(caches, kAllLayers, "all layers");
  drive(caches, kAllLayers & ~(1u << 3), "without the prop's layer");
  for (const PhysicsShape* s : {groundShape, roadShape, fieldShape, ballShape, propShape})
    EXPECT_TRUE(hit.count(s)) << "the path never reached one of the colliders";
}

TEST_F(RayCacheTest, NoticesStaticCollidersThatChange) {
  std::vector<RayCache> caches(4);
  const Vec3 overProp{0, 4.5f, 15};
  expectSameHits(caches, overProp, kAllLayers, "before");
  // Moved away, moved back, reshaped, disabled, removed, added: each under the cached region.
  prop->setPose({{30, 1.5f, 15}, {}});
  expectSameHits(caches, overProp, kAllLayers, "moved away");
  prop->setPose({{0, 1.5f, 15}, {}});
  expectSameHits(caches, overProp, kAllLayers, "moved back");
  prop->reshape(propShape, box({4, 3.4f, 4}));
  expectSameHits(caches, overProp, kAllLayers, "reshaped");
  prop->setShapeEnabled(propShape, false);
  expectSameHits(caches, overProp, kAllLayers, "disabled");
  prop->setShapeEnabled(propShape, true);
  propShape->layer = 4;  // a layer change needs no notice: it is read at each cast
  expectSameHits(caches, overProp, kAllLayers & ~(1u << 4), "on a masked layer");
  prop->removeShape(propShape);
  expectSameHits(caches, overProp, kAllLayers, "removed");
  world.createBody(BodyType::Static, {{0, 1, 15}, {}})->addShape(box({6, 2, 6}));
  expectSameHits(caches, overProp, kAllLayers, "a new body");
  world.destroyBody(road);
  expectSameHits(caches, {5, 4.5f, 0}, kAllLayers, "the road gone");
}

TEST_F(RayCacheTest, SeesMovingBodiesWhereverTheyGo) {
  std::vector<RayCache> caches(4);
  PhysicsBody* other = world.createBody(BodyType::Kinematic, {{-20, 1.2f, 0}, {}}, 1, 500);
  other->addShape(box({3, 1, 6}));
  for (int i = 0; i < 60; ++i) {
    other->setPose({{-20 + float(i), 1.2f, 0}, {}});
    world.step(0.02f);
    expectSameHits(caches, {0, 4.5f, 0}, kAllLayers, "step " + std::to_string(i));
  }
}

}  // namespace
}  // namespace engine
