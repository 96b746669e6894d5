/*
 * Builds small roads and checks that a surface component picks its material from the road type of
 * its parent. The choice is made once a frame has run, so the tests add the component, step one
 * frame and then read the result.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/road/spline_road.hpp"
#include "velmorine/driving/weather/surface_script.hpp"
#include "velmorine/driving/weather/weather_fixture.hpp"

using namespace velmorine;
using velmorine::testing::WeatherTest;

TEST_F(WeatherTest, SurfaceTakesTheMaterialOfItsRoadsType) {
  // Type 0 gives the opaque material, while 1 and 3 both give the transparent one.
  for (int type : {0, 1, 3}) {
    engine::GameObject* road = engine::GameObject::create("Road");
    auto& r = road->addComponent<engine::SplineRoad>();
    r.shape.points = {{0, 0, 0}, {0, 0, 20}};
    r.materialType = type;
    r.rebuild();
    auto& surface = r.surface()->addComponent<SurfaceScript>();
    frames(1);
    EXPECT_EQ(surface.chosenMaterial(), type == 0 ? "surfaceMaterial" : "surfaceAlphaMaterial");
    EXPECT_EQ(r.surface()->getComponent<engine::MeshRenderer>()->material().transparent, type != 0);
  }
}

TEST_F(WeatherTest, SurfaceWithoutARoadMarkerIsReported) {
  engine::GameObject* parent = engine::GameObject::create("NotARoad");
  engine::GameObject* child = engine::GameObject::create("Surface");
  child->transform().setParent(&parent->transform());
  // Log capture starts before the component is added, so the report is caught whenever it is made.
  // The material name then stays empty.
  engine::LogCapture logs;
  auto& surface = child->addComponent<SurfaceScript>();
  frames(1);
  EXPECT_TRUE(logs.contains("needs a parent with a road marker"));
  EXPECT_EQ(surface.chosenMaterial(), "");
}
