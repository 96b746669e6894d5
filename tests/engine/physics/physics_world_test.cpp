#include "engine/physics/physics_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

constexpr float kStep = 0.02f;

ShapeDesc box(Vec3 size) {
  ShapeDesc d;
  d.kind = ShapeKind::Box;
  d.size = size;
  return d;
}

ShapeDesc sphere(float r) {
  ShapeDesc d;
  d.kind = ShapeKind::Sphere;
  d.radius = r;
  return d;
}

struct WorldFixture : ::testing::Test {
  PhysicsWorld world;
  PhysicsBody* ground = nullptr;
  void SetUp() override {
    ground = world.createBody(BodyType::Static, {{0, -0.5f, 0}, {}});
    ground->addShape(box({100, 1, 100}), {});
  }
  void run(float seconds) {
    for (int i = 0; i < int(seconds / kStep + 0.5f); ++i) world.step(kStep);
  }
};

TEST_F(WorldFixture, DynamicBodyFallsUnderGravityAndRestsOnStaticGround) {
  PhysicsBody* ball = world.createBody(BodyType::Dynamic, {{0, 10, 0}, {}}, 0, 2);
  ball->addShape(sphere(0.5f), {});
  run(0.5f);
  // Free fall: y = 10 - g t^2 / 2 (about 8.77 after 0.5 s; the step is explicit Euler).
  EXPECT_NEAR(ball->pose().position.y, 10 - 0.5f * 9.81f * 0.25f, 0.15f);
  EXPECT_LT(ball->velocity().y, -4.5f);
  run(4);
  EXPECT_NEAR(ball->pose().position.y, 0.5f, 0.05f);
}

TEST_F(WorldFixture, GravityOffAndKinematicBodiesHoldStill) {
  PhysicsBody* floating = world.createBody(BodyType::Dynamic, {{0, 5, 0}, {}});
  floating->addShape(sphere(0.5f), {});
  floating->setUseGravity(false);
  PhysicsBody* held = world.createBody(BodyType::Dynamic, {{3, 5, 0}, {}});
  held->addShape(sphere(0.5f), {});
  run(0.2f);
  held->setKinematic(true);
  const Vec3 where = held->pose().position;
  run(1);
  EXPECT_FLOAT_EQ(floating->pose().position.y, 5);
  EXPECT_EQ(held->pose().position, where);
  EXPECT_EQ(held->velocity(), Vec3{});
  held->setKinematic(false);  // released: falls again
  run(0.5f);
  EXPECT_LT(held->pose().position.y, where.y - 0.8f);
}

TEST_F(WorldFixture, KinematicBodyPushesDynamicBody) {
  PhysicsBody* pusher = world.createBody(BodyType::Kinematic, {{-2, 0.5f, 0}, {}});
  pusher->addShape(box({1, 1, 1}), {});
  PhysicsBody* crate = world.createBody(BodyType::Dynamic, {{0, 0.5f, 0}, {}});
  crate->addShape(box({1, 1, 1}), {});
  for (int i = 0; i < 100; ++i) {
    pusher->setPose({{-2 + i * 0.03f, 0.5f, 0}, {}});
    world.step(kStep);
  }
  EXPECT_GT(crate->pose().position.x, 0.5f);
}

TEST_F(WorldFixture, MovedStaticColliderTakesItsNewPlace) {
  PhysicsBody* shelf = world.createBody(BodyType::Static, {{50, 3, 0}, {}});
  shelf->addShape(box({2, 0.2f, 2}), {});
  PhysicsBody* ball = world.createBody(BodyType::Dynamic, {{0, 5, 0}, {}});
  ball->addShape(sphere(0.25f), {});
  shelf->setPose({{0, 3, 0}, {}});
  run(2);
  EXPECT_NEAR(ball->pose().position.y, 3.1f + 0.25f, 0.05f);
}

TEST_F(WorldFixture, ASleepingBodyFallsWhenItsSupportGoes) {
  PhysicsBody* shelf = world.createBody(BodyType::Static, {{0, 3, 0}, {}});
  PhysicsShape* plank = shelf->addShape(box({2, 0.2f, 2}), {});
  PhysicsBody* crate = world.createBody(BodyType::Dynamic, {{0, 3.6f, 0}, {}});
  crate->addShape(box({1, 1, 1}), {});
  run(4);  // long enough to fall asleep
  ASSERT_NEAR(crate->pose().position.y, 3.6f, 0.05f);
  shelf->setShapeEnabled(plank, false);
  run(0.5f);
  EXPECT_LT(crate->pose().position.y, 3);
}

TEST_F(WorldFixture, CompoundShapesAndCentreOfMass) {
  // A dumbbell: two spheres on one body; the centre of mass moved to one end tips it over.
  PhysicsBody* bell = world.createBody(BodyType::Dynamic, {{0, 0.5f, 0}, {}});
  bell->addShape(sphere(0.5f), {{-1, 0, 0}, {}});
  bell->addShape(sphere(0.5f), {{1, 0, 0}, {}});
  run(1);
  EXPECT_NEAR(bell->pose().position.y, 0.5f, 0.05f);
  EXPECT_NEAR(bell->pose().position.x, 0, 0.05f);
  bell->setCenterOfMass({0.5f, 0, 0});
  EXPECT_NEAR(bell->pose().position.x, 0, 1e-4f);  // the object did not jump
  EXPECT_EQ(bell->centerOfMass(), (Vec3{0.5f, 0, 0}));
}

struct Entry {
  PhysicsShape* trigger;
  PhysicsShape* other;
};

TEST_F(WorldFixture, TriggerReportsEachEntryOnceAndAgainAfterLeaving) {
  std::vector<Entry> entries;
  world.setTriggerHandler([&](PhysicsShape& t, PhysicsShape& o) { entries.push_back({&t, &o}); });
  PhysicsBody* gate = world.createBody(BodyType::Trigger, {{0, 1, 0}, {}});
  PhysicsShape* gateShape = gate->addShape(box({2, 2, 2}), {});
  // A car-like body with two colliders; the trigger names the one that entered.
  PhysicsBody* car = world.createBody(BodyType::Dynamic, {{-5, 1, 0}, {}});
  car->setUseGravity(false);
  PhysicsShape* nose = car->addShape(box({0.5f, 0.5f, 0.5f}), {{0.5f, 0, 0}, {}});
  PhysicsShape* tail = car->addShape(box({0.5f, 0.5f, 0.5f}), {{-0.5f, 0, 0}, {}}, 3);

  car->setVelocity({5, 0, 0});
  run(0.6f);  // front at -5+3+0.75 = -1.25: not yet inside
  EXPECT_TRUE(entries.empty());
  run(0.2f);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].trigger, gateShape);
  EXPECT_EQ(entries[0].other, nose);
  run(0.4f);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].other, tail);
  run(2);  // out the far side
  EXPECT_EQ(entries.size(), 2u);
  car->setVelocity({-5, 0, 0});
  run(2.2f);                      // back to the middle
  EXPECT_EQ(entries.size(), 4u);  // both colliders came back in once each
}

TEST_F(WorldFixture, DisabledColliderLeavesAtOnceAndReentersWhenEnabled) {
  int entries = 0;
  world.setTriggerHandler([&](PhysicsShape&, PhysicsShape&) { ++entries; });
  PhysicsBody* zone = world.createBody(BodyType::Trigger, {{0, 1, 0}, {}});
  zone->addShape(box({4, 2, 4}), {});
  PhysicsBody* crate = world.createBody(BodyType::Dynamic, {{0, 0.5f, 0}, {}});
  PhysicsShape* shape = crate->addShape(box({1, 1, 1}), {});
  run(0.1f);
  EXPECT_EQ(entries, 1);
  crate->setShapeEnabled(shape, false);
  crate->setUseGravity(false);
  world.step(kStep);
  // Gone from rays and contacts in the same step.
  EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}, 10, kAllLayers, false, ground).has_value());
  crate->setShapeEnabled(shape, true);
  run(0.1f);
  EXPECT_EQ(entries, 2);
}

TEST_F(WorldFixture, TriggerIgnoresStaticCollidersAndTheBodyItRidesOn) {
  int entries = 0;
  world.setTriggerHandler([&](PhysicsShape&, PhysicsShape&) { ++entries; });
  PhysicsBody* zone = world.createBody(BodyType::Trigger, {{0, 0, 0}, {}});
  zone->addShape(box({4, 4, 4}), {});  // overlaps the static ground
  PhysicsBody* car = world.createBody(BodyType::Dynamic, {{10, 0.5f, 0}, {}});
  car->addShape(box({1, 1, 1}), {});
  PhysicsBody* sensor = world.createBody(BodyType::Trigger, {{10, 0.5f, 0}, {}});
  sensor->addShape(box({2, 2, 2}), {});
  sensor->setAttachedTo(car);
  run(0.5f);
  EXPECT_EQ(entries, 1);  // the car's own sensor touches the ground, not the car
}

TEST_F(WorldFixture, RaycastFindsNearestHitOnMaskedLayers) {
  PhysicsBody* near = world.createBody(BodyType::Static, {{0, 0, 5}, {}}, 8);
  PhysicsShape* nearShape = near->addShape(box({1, 1, 1}), {}, 8);
  PhysicsBody* far = world.createBody(BodyType::Static, {{0, 0, 10}, {}});
  PhysicsShape* farShape = far->addShape(box({1, 1, 1}), {}, 0);

  auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, nearShape);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1, 1e-3f);

  hit = world.raycast({0, 0, 0}, {0, 0, 1}, 100, ~(1u << 8));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, farShape);
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 4, kAllLayers));  // too short
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 20));  // no such layer
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}, 100));            // no direction
}

TEST_F(WorldFixture, RaycastIsExactOnLargeAndTurnedBoxes) {
  // A wheel's short ray on the 100 m ground plate, far from its centre.
  for (float x : {0.0f, 0.8f, 45.0f}) {
    auto hit = world.raycast({x, 0.2f, 1.35f}, {0, -1, 0}, 0.64f);
    ASSERT_TRUE(hit) << x;
    EXPECT_NEAR(hit->distance, 0.2f, 1e-4f);
    EXPECT_NEAR(hit->normal.y, 1, 1e-4f);
  }
  // A box turned 45 degrees about y: its edge points at the ray.
  PhysicsBody* post = world.createBody(BodyType::Static, {{0, 1, 10}, Quat::euler(0, 45, 0)});
  post->addShape(box({2, 2, 2}), {});
  auto hit = world.raycast({0, 1, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.z, 10 - std::sqrt(2.0f), 1e-3f);
  // Rays that start inside a collider pass out of it.
  hit = world.raycast({0, 1, 10}, {0, 0, 1}, 20);
  EXPECT_FALSE(hit);
}

TEST_F(WorldFixture, RaycastNamesTheChildColliderOfACompound) {
  PhysicsBody* body = world.createBody(BodyType::Kinematic, {{0, 5, 0}, {}});
  PhysicsShape* left = body->addShape(box({1, 1, 1}), {{-2, 0, 0}, {}}, 1);
  PhysicsShape* right = body->addShape(box({1, 1, 1}), {{2, 0, 0}, {}}, 2);
  auto hit = world.raycast({2, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, right);
  hit = world.raycast({-2, 10, 0}, {0, -1, 0}, 20, 1u << 1);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, left);
  hit =
      world.raycast({-2, 10, 0}, {0, -1, 0}, 20, 1u | 1u << 2);  // left is masked out: ground below
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape->body, ground);
}

TEST_F(WorldFixture, LayerMatrixStopsCollisions) {
  world.setLayerCollision(0, 9, false);
  PhysicsBody* ghost = world.createBody(BodyType::Dynamic, {{0, 2, 0}, {}}, 9);
  ghost->addShape(sphere(0.5f), {}, 9);
  run(1);
  EXPECT_LT(ghost->pose().position.y, -1);  // fell through the ground
  EXPECT_FALSE(world.layersCollide(9, 0));
  EXPECT_TRUE(world.layersCollide(9, 9));
}

TEST_F(WorldFixture, MeshAndHeightfieldColliders) {
  // A ramp mesh at x = 20 and a heightfield plateau at x = 40.
  ShapeDesc ramp;
  ramp.kind = ShapeKind::Mesh;
  ramp.vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 2, 2}, {-2, 2, 2}};
  ramp.indices = {0, 2, 1, 0, 3, 2};
  PhysicsBody* rampBody = world.createBody(BodyType::Static, {{20, 0, 0}, {}});
  ASSERT_NE(rampBody->addShape(ramp, {}), nullptr);
  auto hit = world.raycast({20, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 1, 1e-3f);

  ShapeDesc field;
  field.kind = ShapeKind::Heightfield;
  field.columns = 3;
  field.rows = 3;
  field.cellSize = {2, 2};
  field.heights = {1, 1, 1, 1, 3, 1, 1, 1, 1};  // a peak of 3 in the middle
  PhysicsBody* hill = world.createBody(BodyType::Static, {{40, 0, 0}, {}});
  ASSERT_NE(hill->addShape(field, {}), nullptr);
  hit = world.raycast({42, 10, 2}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 3, 1e-3f);
  // Three quarters of the way up the first cell's slope (either diagonal split).
  hit = world.raycast({41.5f, 10, 1.5f}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_GT(hit->point.y, 1.9f);
  EXPECT_LT(hit->point.y, 2.6f);
}

// A mesh's tree is built on first use: a body landing on it before any ray looked inside is
// held up by its triangles.
TEST_F(WorldFixture, AMeshHoldsABodyUpBeforeAnyRayLooksInside) {
  ShapeDesc deck;
  deck.kind = ShapeKind::Mesh;
  deck.vertices = {{-5, 3, -5}, {5, 3, -5}, {5, 3, 5}, {-5, 3, 5}};
  deck.indices = {0, 2, 1, 0, 3, 2};
  PhysicsBody* deckBody = world.createBody(BodyType::Static, {{60, 0, 0}, {}});
  ASSERT_NE(deckBody->addShape(deck, {}), nullptr);
  PhysicsBody* ball = world.createBody(BodyType::Dynamic, {{60, 6, 0}, {}}, 0, 10);
  ball->addShape(sphere(0.5f), {});
  run(2);
  EXPECT_NEAR(ball->pose().position.y, 3.5f, 0.1f);
}

TEST_F(WorldFixture, BadShapesAreRejected) {
  PhysicsBody* body = world.createBody(BodyType::Static, {});
  ShapeDesc mesh;
  mesh.kind = ShapeKind::Mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.indices = {0, 1, 7};
  EXPECT_EQ(body->addShape(mesh, {}), nullptr);
  ShapeDesc field;
  field.kind = ShapeKind::Heightfield;
  field.columns = 4;
  field.rows = 4;
  field.heights = {1, 2, 3};
  EXPECT_EQ(body->addShape(field, {}), nullptr);
  EXPECT_EQ(body->addShape(sphere(-1), {}), nullptr);
  EXPECT_TRUE(body->shapes().empty());
}

TEST_F(WorldFixture, ImpactImpulseIsRecorded) {
  PhysicsBody* rock = world.createBody(BodyType::Dynamic, {{0, 20, 0}, {}}, 0, 100);
  rock->addShape(sphere(0.5f), {});
  float biggest = 0;
  for (int i = 0; i < 150; ++i) {
    world.step(kStep);
    biggest = std::max(biggest, rock->lastImpactImpulse());
  }
  // Landing at about 19.6 m/s: the ground takes roughly m·v of impulse over the first steps.
  EXPECT_GT(biggest, 500);
  EXPECT_LT(rock->lastImpactImpulse(), 100 * 9.81f * kStep * 1.5f);  // resting: only its weight
}

}  // namespace
}  // namespace engine
