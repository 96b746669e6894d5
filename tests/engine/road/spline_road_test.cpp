/*
 * These tests check that a SplineRoad component turns its shape into child objects: a marker, a
 * surface below it that is both drawn and solid, and shoulders where they are asked for. Roads are
 * built either in code, where the shape is filled in first and rebuild() called after, or from
 * scene JSON through SceneLoader. Physics rays then show which object is hit and at what height.
 * The scene test also feeds in bad road data, which must cost the whole object and count as an
 * error.
 */
#include <gtest/gtest.h>
#include <fstream>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_body.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/road/spline_road.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

// Registers the road types on top of the base fixture, so that the loader can resolve "SplineRoad"
// in scene JSON.
class SplineRoadTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SplineRoad::registerTypes();
  }
};

TEST_F(SplineRoadTest, BuildsMarkerAndSurfaceChildrenInWorldSpace) {
  GameObject* road = GameObject::create("Road");
  road->transform().setPosition({100, 5, 0});
  auto& r = road->addComponent<SplineRoad>();
  // Points are local to the road object. With the object at (100, 5, 0), the first sample lands at
  // world x = 100 and the surface at y = 5.
  r.shape.points = {{0, 0, 0}, {0, 0, 40}};
  r.materialType = 2;
  r.rebuild();
  ASSERT_NE(r.marker(), nullptr);
  EXPECT_EQ(r.marker()->road.get(), &r);
  EXPECT_EQ(r.marker()->materialType, 2);
  EXPECT_EQ(r.marker()->gameObject().name(), "Marker");
  ASSERT_NE(r.surface(), nullptr);
  EXPECT_EQ(r.surface()->transform().parent(), &r.marker()->transform());
  auto world = r.worldSamples();
  ASSERT_FALSE(world.empty());
  EXPECT_NEAR(world.front().position.x, 100, 1e-4);
  EXPECT_NEAR(world.back().position.z, 40, 1e-3);
  EXPECT_NEAR(r.length(), 40, 1e-2);
  // The surface is drawn and solid: a ray from above lands on it, banking and all.
  auto* renderer = r.surface()->getComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->mesh(), nullptr);
  // Renderer and collider must both carry the full road mesh: the renderer counts triangles, the
  // collider holds three indices for each.
  EXPECT_EQ(renderer->mesh()->triangleCount(), int(r.mesh().indices.size() / 3));
  auto* collider = r.surface()->getComponent<MeshCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->triangles.size(), r.mesh().indices.size());
  // The colliders were only just added, so frames are run before any ray is cast.
  frames(2);
  auto hit = Physics::raycast({100, 20, 20}, {0, -1, 0}, 50);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, r.surface());
  EXPECT_NEAR(hit->point.y, 5, 1e-2);
  // This ray is 10 m from the centre line, so it must pass the road edge and find nothing else
  // below.
  EXPECT_FALSE(Physics::raycast({110, 20, 20}, {0, -1, 0}, 50).has_value());  // beside the road
  // Rebuilding reuses the children.
  r.rebuild();
  // A second rebuild() must leave one marker with one surface. Extra children here would mean that
  // each rebuild stacks another road on the old one.
  EXPECT_EQ(road->transform().childCount(), 1);
  EXPECT_EQ(r.marker()->transform().childCount(), 1);
}

// A raised road's sloping sides, given a shoulder surface, are loose ground of their own: a ray
// onto the tarmac lands on the road, one onto a side on the shoulders, drawn in their colour.
TEST_F(SplineRoadTest, ShouldersOfARaisedRoadAreGroundOfTheirOwn) {
  GameObject* road = GameObject::create("Road");
  auto& r = road->addComponent<SplineRoad>();
  r.shape.points = {{0, 4, 0}, {0, 4, 60}};
  r.shape.width = 10;
  r.shape.embankment = 2;
  // The shoulder surface is optional; its values differ from the default SurfaceMaterial, so the
  // two colliders can be told apart below.
  r.shoulder = SurfaceMaterial{0.7f, 0.1f, 0.001f};
  r.shoulderColor = {0.2f, 0.6f, 0.2f, 1};
  r.rebuild();
  Transform* sides = road->transform().find("Shoulders");
  ASSERT_NE(sides, nullptr);
  EXPECT_EQ(sides->gameObject().getComponent<MeshRenderer>()->material().color, r.shoulderColor);
  auto* tarmac = r.surface()->getComponent<MeshCollider>();
  auto* slopes = sides->gameObject().getComponent<MeshCollider>();
  ASSERT_TRUE(tarmac && slopes);
  // The slopes are two strips and the road is one, over the same spans. This also shows that the
  // road's collider doesn't contain the slopes.
  EXPECT_EQ(slopes->triangles.size(), 2 * tarmac->triangles.size());
  frames(2);
  auto onRoad = Physics::raycast({2, 20, 30}, {0, -1, 0}, 50);
  auto onSide = Physics::raycast({9, 20, 30}, {0, -1, 0}, 50);  // 4 m out from the edge
  ASSERT_TRUE(onRoad && onSide);
  EXPECT_EQ(onRoad->gameObject, r.surface());
  // The tarmac keeps the default surface; the shoulder material must not spill over to it.
  EXPECT_EQ(tarmac->shape()->surface, SurfaceMaterial{});
  EXPECT_EQ(onSide->gameObject, &sides->gameObject());
  EXPECT_EQ(slopes->shape()->surface, *r.shoulder);
  // The edge is at x = 5, so x = 9 is 4 m out. At 2 m of run per metre of drop that is 2 m below
  // the road's 4 m.
  EXPECT_NEAR(onSide->point.y, 2, 0.1f);  // halfway down the 4 m drop
}

TEST_F(SplineRoadTest, SceneDataBuildsTheRoadAndRejectsBadShapes) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "velmorine_road_test";
  fs::create_directories(dir);
  fs::path file = dir / "roads.json";
  {
    std::ofstream out(file);
    // One valid road whose marker and surface already exist as children, then three that must
    // fail: a single point, no points at all, and an unknown shoulder name.
    out << R"({"objects": [
      {"name": "Good", "components": [{"type": "SplineRoad", "points": [[0,0,0],[0,0,30],[20,0,50]],
        "width": 9, "banking": [0, 5, 0], "materialType": 1}],
       "children": [{"name": "Marker", "children": [{"name": "Surface", "tag": "Road"}]}]},
      {"name": "OnePoint", "components": [{"type": "SplineRoad", "points": [[0,0,0]]}]},
      {"name": "NoPoints", "components": [{"type": "SplineRoad", "width": 3}]},
      {"name": "Swamp", "components": [{"type": "SplineRoad", "points": [[0,0,0],[0,0,9]],
        "shoulder": "swamp"}]}
    ]})";
  }
  // The capture has to exist before the load, or the loader's messages would be missed.
  LogCapture logs;
  LoadReport report = SceneLoader::loadSceneFile(file, Engine::instance().activeScene());
  EXPECT_TRUE(report.found);
  // One error for each bad object; the good road next to them still loads.
  EXPECT_EQ(report.errors, 3);
  EXPECT_TRUE(logs.contains("shoulder \"swamp\" is not one of"));
  GameObject* good = GameObject::find("Good");
  ASSERT_NE(good, nullptr);
  auto* r = good->getComponent<SplineRoad>();
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->shape.width, 9);
  // The marker came from the scene file, yet it still receives the material type of the component.
  EXPECT_EQ(r->marker()->materialType, 1);
  // The authored surface is kept (with its tag), not replaced.
  EXPECT_EQ(r->surface()->tag(), "Road");
  // A road with a bad shape takes its whole object with it, so no empty shell can be found by
  // name.
  EXPECT_EQ(GameObject::find("OnePoint"), nullptr);
  EXPECT_EQ(GameObject::find("NoPoints"), nullptr);
  EXPECT_EQ(GameObject::find("Swamp"), nullptr);
  fs::remove_all(dir);
}
