/*
 * Runs physics components inside a live engine and checks what game code would see: transforms,
 * ray hits and trigger callbacks. Objects are set up through their transforms, colliders and
 * Rigidbody, then runFor() or frames() advances the engine, which carries transform changes into
 * the physics bodies and body motion back into the transforms. Ray casts bring pending changes in
 * by themselves, so several tests cast without advancing time. The fixture puts a static ground
 * with its top at y = 0 under every test, and the expected heights are worked out from that.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/surface_materials.hpp"
#include "engine/platform/log.hpp"
#include "engine/terrain/terrain.hpp"
#include "support/engine_fixture.hpp"

namespace engine {
namespace {

// Keeps a copy of each enter event its object receives, so a test can check both how many there
// were and what they named. It has to sit on the same object as the trigger collider in these
// tests.
struct TriggerProbe : Component {
  std::vector<TriggerEnter> entries;
  void onTriggerEnter(const TriggerEnter& e) override { entries.push_back(e); }
};

class PhysicsComponents : public testing_support::EngineTest {
 protected:
  GameObject* ground = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    ground = GameObject::create("Ground");
    // The box is 1 m thick, so a centre at -0.5 puts the top at y = 0. It reaches 20 m from the
    // origin along x and z.
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>().size = {40, 1, 40};
  }
  // Makes a dynamic sphere of radius 0.5, which therefore rests on the ground with its centre at y
  // = 0.5.
  GameObject* ball(Vec3 at, const char* name = "Ball") {
    GameObject* o = GameObject::create(name);
    o->transform().setPosition(at);
    o->addComponent<Rigidbody>();
    o->addComponent<SphereCollider>().radius = 0.5f;
    return o;
  }
};

TEST_F(PhysicsComponents, RigidbodyFallsAndRestsOnAStaticCollider) {
  GameObject* b = ball({0, 5, 0});
  runFor(0.5f);
  // Free fall covers about 1.2 m in 0.5 s, so the ball should be near 3.8. The remaining 2.5 s are
  // ample for landing and settling.
  EXPECT_LT(b->transform().position().y, 4);  // the transform follows the body
  runFor(2.5f);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(b->getComponent<SphereCollider>()->attachedRigidbody(), b->getComponent<Rigidbody>());
}

TEST_F(PhysicsComponents, MovingTheTransformTeleportsTheBody) {
  GameObject* b = ball({0, 0.5f, 0});
  runFor(0.5f);
  b->transform().setPosition({10, 3, 0});
  runFor(0.1f);
  // A body that ignored the move would stay at x = 0 and write that back to the transform. In 0.1
  // s gravity takes only about 5 cm off the new height of 3.
  EXPECT_NEAR(b->transform().position().x, 10, 1e-3f);
  EXPECT_GT(b->transform().position().y, 2.5f);
}

TEST_F(PhysicsComponents, KinematicHoldsTheBodyAndDynamicReleasesIt) {
  GameObject* b = ball({0, 5, 0});
  auto* rb = b->getComponent<Rigidbody>();
  runFor(0.2f);
  rb->setKinematic(true);
  const Vec3 held = b->transform().position();
  runFor(1);
  EXPECT_EQ(b->transform().position(), held);
  EXPECT_EQ(rb->velocity(), Vec3{});
  rb->setKinematic(false);
  runFor(0.5f);
  // Released from rest, the ball falls about 1.2 m in 0.5 s; 0.8 leaves room for step error.
  EXPECT_LT(b->transform().position().y, held.y - 0.8f);
}

TEST_F(PhysicsComponents, StaticColliderFollowsItsMovedTransform) {
  GameObject* shelf = GameObject::create("Shelf");
  shelf->transform().setPosition({30, 3, 0});
  shelf->addComponent<BoxCollider>().size = {2, 0.2f, 2};
  GameObject* b = ball({0, 6, 0});
  // This frame lets the shelf take its place at x = 30 first, so the next line moves an existing
  // static body instead of merely changing where it is created.
  frames(1);
  shelf->transform().setPosition({0, 3, 0});
  runFor(2);
  // The shelf is 0.2 m thick, so its top is at 3.1 and the ball's centre comes to rest one radius
  // higher.
  EXPECT_NEAR(b->transform().position().y, 3.1f + 0.5f, 0.05f);
}

// Ray casts sync only what moved since the last sync: changes above a collider, a new parent,
// a new layer, and a moved object destroyed before anything synced.
TEST_F(PhysicsComponents, RaysSeeEveryChangeAboveAColliderAndNothingElse) {
  const auto hitAt = [](Vec3 from, LayerMask mask = kAllLayers) -> GameObject* {
    auto hit = Physics::raycast(from, {0, -1, 0}, 50, mask);
    return hit ? hit->gameObject : nullptr;
  };
  GameObject* holder = GameObject::create("Holder");  // no collider of its own
  GameObject* sign = GameObject::create("Sign");
  sign->transform().setParent(&holder->transform(), false);
  sign->transform().setLocalPosition({0, 5, 0});
  sign->addComponent<BoxCollider>().size = {1, 1, 1};
  GameObject* other = GameObject::create("OtherHolder");
  other->transform().setPosition({-20, 0, 0});
  EXPECT_EQ(hitAt({0, 20, 0}), sign);

  holder->transform().setPosition({10, 0, 0});
  // The ray at the old place must now pass through to the ground, which shows that the box moved
  // with its parent and left nothing behind.
  EXPECT_EQ(hitAt({0, 20, 0}), ground);
  EXPECT_EQ(hitAt({10, 20, 0}), sign);
  holder->transform().setLocalScale({4, 1, 1});  // the box widens with its parent
  // The 1 m box is now 4 m wide and spans x = 8 to 12, so a ray at 11.5 hits it; unscaled it would
  // end at 10.5.
  EXPECT_EQ(hitAt({11.5f, 20, 0}), sign);

  // With false the sign keeps its local offset of (0, 5, 0), so it jumps to the new parent's x =
  // -20 instead of staying at x = 10.
  sign->transform().setParent(&other->transform(), false);
  EXPECT_EQ(hitAt({10, 20, 0}), ground);
  EXPECT_EQ(hitAt({-20, 20, 0}), sign);
  other->transform().setPosition({-10, 0, 0});
  EXPECT_EQ(hitAt({-10, 20, 0}), sign);

  const int signs = Layers::index("Signs");
  sign->setLayer(signs);
  // The box still hangs above this spot, but the mask leaves out its new layer, so the ray goes on
  // to the ground.
  EXPECT_EQ(hitAt({-10, 20, 0}, Layers::mask({"Default"})), ground);
  EXPECT_EQ(hitAt({-10, 20, 0}, Layers::mask({"Signs"})), sign);

  other->transform().setPosition({15, 0, 0});  // queued, then gone before any sync
  GameObject::destroy(other);
  frames(1);
  // The sign goes with its destroyed parent. Neither the place it was queued to move to nor the
  // one it last had in the physics world may still hold its box.
  EXPECT_EQ(hitAt({15, 20, 0}), ground);
  EXPECT_EQ(hitAt({-10, 20, 0}), ground);
}

TEST_F(PhysicsComponents, TriggerRidingOnABodyGoesWithItEveryStep) {
  GameObject* b = ball({0, 2, 0});
  auto& rb = *b->getComponent<Rigidbody>();
  rb.setUseGravity(false);
  GameObject* sensor = GameObject::create("Sensor");  // 1.5 m ahead of the ball
  sensor->transform().setParent(&b->transform(), false);
  sensor->transform().setLocalPosition({1.5f, 0, 0});
  auto& box = sensor->addComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {0.5f, 0.5f, 0.5f};
  auto& probe = sensor->addComponent<TriggerProbe>();
  GameObject* post = GameObject::create("Post");
  post->transform().setPosition({4, 2, 0});
  // Kinematic, so the post hangs at y = 2 instead of falling away before the sensor arrives.
  post->addComponent<Rigidbody>().setKinematic(true);
  post->addComponent<SphereCollider>().radius = 0.2f;
  frames(1);
  rb.setVelocity({5, 0, 0});
  // The sensor's front reaches the post when the ball is near x = 2.05, after about 0.41 s.
  runFor(0.3f);
  EXPECT_TRUE(probe.entries.empty());
  // After 0.6 s the ball is near x = 3 and its own front near 3.5, still short of the post's
  // surface at 3.8. Only the sensor has reached the post, so the ball is not slowed by a
  // collision.
  runFor(0.3f);
  ASSERT_EQ(probe.entries.size(), 1u);
  EXPECT_EQ(probe.entries[0].object, post);
}

TEST_F(PhysicsComponents, TriggerReportsEachEntryWithColliderObjectAndRoot) {
  GameObject* gate = GameObject::create("Gate");
  gate->transform().setPosition({0, 1, 0});
  auto& box = gate->addComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {2, 2, 2};
  auto& probe = gate->addComponent<TriggerProbe>();

  GameObject* car = GameObject::create("Car");
  car->transform().setPosition({-6, 1, 0});
  auto& rb = car->addComponent<Rigidbody>();
  rb.setUseGravity(false);
  GameObject* nose = GameObject::create("Nose");
  nose->transform().setParent(&car->transform(), false);
  nose->transform().setLocalPosition({0.5f, 0, 0});
  auto& noseBox = nose->addComponent<BoxCollider>();
  noseBox.size = {0.5f, 0.5f, 0.5f};

  frames(1);
  rb.setVelocity({5, 0, 0});
  // The nose's front starts at -6 + 0.5 + 0.25 = -5.25 and the gate begins at x = -1. The gap of
  // 4.25 m takes 0.85 s at 5 m/s, so 0.9 s is just past the entry.
  runFor(0.9f);
  ASSERT_EQ(probe.entries.size(), 1u);
  EXPECT_EQ(probe.entries[0].collider, &noseBox);
  EXPECT_EQ(probe.entries[0].object, nose);
  // The event names the child that carries the collider as its object and the top of the hierarchy
  // as its root, so a handler can find the car from any of its parts.
  EXPECT_EQ(probe.entries[0].root, car);
  runFor(2);
  EXPECT_EQ(probe.entries.size(), 1u);  // inside, then out the far side: still one entry
  rb.setVelocity({-5, 0, 0});
  // The car turns back from about x = 8.5. 1.8 s covers 9 m, which brings the nose to the middle
  // of the gate.
  runFor(1.8f);
  EXPECT_EQ(probe.entries.size(), 2u);  // came back: a new entry
}

TEST_F(PhysicsComponents, ResizedTriggerKeepsWhatIsInsideAndTakesItsNewSize) {
  GameObject* zone = GameObject::create("Zone");
  zone->transform().setPosition({0, 1, 0});
  auto& box = zone->addComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {4, 2, 4};
  auto& probe = zone->addComponent<TriggerProbe>();
  GameObject* b = ball({0, 0.5f, 0});
  runFor(0.2f);
  ASSERT_EQ(probe.entries.size(), 1u);
  for (int i = 0; i < 10; ++i) {  // a pulsing zone: still one entry
    // The scale runs from 1 to 1.45 about the zone's centre, so the ball stays inside throughout.
    // A resize that dropped the record of what is inside would report the ball again.
    zone->transform().setLocalScale(Vec3::one() * (1 + 0.05f * float(i)));
    runFor(0.05f);
  }
  EXPECT_EQ(probe.entries.size(), 1u);
  // The ray comes from outside along z and is expected to stop at the trigger itself, so these ray
  // casts do report triggers.
  auto hit = Physics::raycast({0, 1, -20}, {0, 0, 1}, 40);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, zone);
  EXPECT_NEAR(hit->point.z, -2 * 1.45f, 1e-3f);  // the 4 m box at scale 1.45
  (void)b;
}

TEST_F(PhysicsComponents, DisabledColliderLeavesRayCastsAtOnce) {
  GameObject* button = GameObject::create("PlayButton");
  button->setLayer(Layers::index("UI"));
  button->transform().setPosition({0, 5, 10});
  auto& box = button->addComponent<BoxCollider>();
  box.size = {2, 1, 0.2f};

  auto hit = Physics::raycast({0, 5, 0}, {0, 0, 1}, 100, Layers::mask({"UI"}));
  ASSERT_TRUE(hit);  // found before any physics step
  EXPECT_EQ(hit->gameObject, button);
  EXPECT_EQ(hit->collider, &box);
  EXPECT_NEAR(hit->distance, 9.9f, 1e-3f);
  // At y = 5 the ray runs level, far above the ground, so with the button's layer masked out there
  // is nothing else to hit.
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, 0, 1}, 100, Layers::mask({"Default"})));
  box.setEnabled(false);
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, 0, 1}, 100));
  box.setEnabled(true);
  EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, 0, 1}, 100));
  // Switching off the whole object has to hide the collider just as switching off the component
  // did, again without a physics step in between.
  button->setActive(false);
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, 0, 1}, 100));
}

TEST_F(PhysicsComponents, ChildCollidersFormOneBodyThatRaysName) {
  GameObject* car = GameObject::create("Car");
  car->transform().setPosition({0, 3, 0});
  auto& rb = car->addComponent<Rigidbody>();
  rb.setKinematic(true);
  GameObject* cabin = GameObject::create("Cabin");
  cabin->transform().setParent(&car->transform(), false);
  cabin->transform().setLocalPosition({0, 1, 0});
  auto& cabinBox = cabin->addComponent<BoxCollider>();
  auto& bodyBox = car->addComponent<BoxCollider>();
  bodyBox.size = {2, 1, 4};
  frames(1);
  EXPECT_EQ(cabinBox.attachedRigidbody(), &rb);
  // Both colliders share the body of the car's Rigidbody, although one of them sits on a child
  // object.
  EXPECT_EQ(cabinBox.shape()->body, bodyBox.shape()->body);
  auto hit = Physics::raycast({0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  // The cabin's box is centred at y = 4, above the car's own box, whose top is at 3.5. The ray
  // meets the cabin first and names that child, while the rigidbody still points to the car's.
  EXPECT_EQ(hit->gameObject, cabin);
  EXPECT_EQ(hit->rigidbody, &rb);
  // Without the Rigidbody the colliders stand alone as static colliders.
  GameObject::destroy(&rb);
  frames(1);
  EXPECT_EQ(cabinBox.attachedRigidbody(), nullptr);
  hit = Physics::raycast({0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, cabin);
}

TEST_F(PhysicsComponents, IgnoredLayerPairsPassThrough) {
  // The pair is set by name here and queried by index below in the other order, with Default as
  // layer 0; both must refer to the same setting.
  Physics::ignoreLayerCollision("Ghosts", "Default");
  const int ghosts = Layers::index("Ghosts");
  GameObject* b = ball({0, 2, 0});
  b->setLayer(ghosts);
  runFor(1);
  // One second of free fall from y = 2 ends near -2.9, below the underside of the ground at -1.
  EXPECT_LT(b->transform().position().y, -1);
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(0, ghosts));
  Physics::ignoreLayerCollision(ghosts, 0, false);
}

TEST_F(PhysicsComponents, SceneDataBuildsBodiesAndRejectsBadShapesAndSurfaces) {
  // The component types have to be registered before loading, since the scene file refers to them
  // by name.
  registerPhysicsComponents();
  const auto file = std::filesystem::temp_directory_path() / "physics_components_scene.json";
  std::ofstream(file) << R"({"objects": [
    {"name": "Crate", "position": [0, 4, 0], "components": [
      {"type": "Rigidbody", "mass": 20, "drag": 0.1, "centerOfMass": [0, -0.2, 0]},
      {"type": "BoxCollider", "size": [1, 1, 1]}]},
    {"name": "Hill", "position": [10, 0, 0], "components": [
      {"type": "TerrainCollider", "columns": 2, "rows": 2, "cellSize": [4, 4], "heights": [1, 1, 1, 1],
       "surface": "grass"}]},
    {"name": "Broken", "components": [
      {"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0]], "triangles": [0, 1, 5]}]},
    {"name": "Bog", "components": [{"type": "BoxCollider", "surface": "lava"}]}
  ]})";
  // The capture has to exist before the load, because the messages checked below are logged during
  // it.
  LogCapture log;
  LoadReport report = SceneLoader::loadSceneFile(file, Engine::instance().activeScene());
  std::filesystem::remove(file);
  // One error comes from the mesh, whose triangle uses index 5 with only two vertices, and one
  // from the unknown surface. Neither stops the other objects from loading.
  EXPECT_EQ(report.errors, 2);
  EXPECT_TRUE(log.contains("triangle index 5"));
  EXPECT_TRUE(log.contains("surface \"lava\" is not one of road, dirt"));
  GameObject* crate = GameObject::find("Crate");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->getComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass(), 20);
  EXPECT_EQ(rb->centerOfMass(), (Vec3{0, -0.2f, 0}));
  runFor(2);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
  // Two by two samples make one 4 m cell that starts at the object's position, so x = 11, z = 1
  // lies inside it, on the flat height of 1.
  auto hit = Physics::raycast({11, 5, 1}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "Hill");
  EXPECT_NEAR(hit->point.y, 1, 1e-3f);
  auto* hill = GameObject::find("Hill")->getComponent<TerrainCollider>();
  ASSERT_TRUE(hill && hill->shape());
  EXPECT_EQ(hill->shape()->surface, *surfaceMaterialNamed("grass"));
  EXPECT_EQ(crate->getComponent<BoxCollider>()->shape()->surface, SurfaceMaterial{});  // road
}

TEST_F(PhysicsComponents, ShapesTakeTheirObjectsScale) {
  struct Case {
    const char* name;
    Vec3 scale;
    float expectedTop;  // where a ray from above first meets the shape, object at y = 10
  };
  // Each top is 10 plus half the scaled height: 1 * 3 / 2 for the box, 0.5 * 2 for the sphere and
  // 2 * 2 / 2 for the capsule.
  const Case cases[] = {
      {"box", {1, 3, 1}, 11.5f}, {"sphere", {2, 2, 2}, 11}, {"capsule", {1, 2, 1}, 12}};
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* o = GameObject::create(c.name);
    o->transform().setPosition({x, 10, 0});
    o->transform().setLocalScale(c.scale);
    if (std::string(c.name) == "box")
      o->addComponent<BoxCollider>();  // 1 m cube
    else if (std::string(c.name) == "sphere")
      o->addComponent<SphereCollider>();  // r 0.5
    else
      o->addComponent<CapsuleCollider>();  // h 2, r 0.5
    auto hit = Physics::raycast({x, 30, 0}, {0, -1, 0}, 50);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, o);
    EXPECT_NEAR(hit->point.y, c.expectedTop, 2e-3f);
    // Moves the next shape 10 m along, so a ray cannot meet a shape left over from an earlier
    // case.
    x += 10;
  }
}

TEST_F(PhysicsComponents, TerrainColliderTakesTheEngineTerrain) {
  Terrain terrain;
  terrain.setHeightmapResolution(5);
  terrain.setSize({40, 10, 40});  // 10 m between samples, 10 m full height
  HeightGrid bump(5, 5, 0.0f);
  bump.at(2, 2) = 0.5f;  // 5 m high in the middle (row = z, column = x)
  terrain.setHeights(0, 0, bump);
  GameObject* land = GameObject::create("Land");
  land->transform().setPosition({100, 0, 100});
  land->addComponent<TerrainCollider>().setTerrain(terrain);
  // Five samples over 40 m are 10 m apart, so sample (2, 2) lies 20 m from the object's corner, at
  // 120 in the world. Its height is 0.5 of the full 10 m.
  auto hit = Physics::raycast({120, 50, 120}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, land);
  EXPECT_NEAR(hit->point.y, 5, 1e-3f);
  hit = Physics::raycast({105, 50, 105}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 0, 1e-3f);  // the corner cells are flat
}

TEST_F(PhysicsComponents, ResettingTheEngineLeavesNoBodiesBehind) {
  // Without this sync the ground would not be counted yet, and the later count would be one higher
  // than expected.
  Physics::syncTransforms();  // the ground is in
  const std::size_t before = Physics::world().bodyCount();
  for (int i = 0; i < 5; ++i) ball({float(i) * 2, 3, 0});
  GameObject* zone = GameObject::create("Zone");
  zone->addComponent<BoxCollider>().isTrigger = true;
  runFor(0.1f);
  // Five balls and the trigger zone: a trigger without a Rigidbody takes a body of its own too.
  EXPECT_EQ(Physics::world().bodyCount(), before + 6);
  Engine::instance().reset();
  EXPECT_EQ(Physics::world().bodyCount(), 0u);  // the ground went too
}

}  // namespace
}  // namespace engine
