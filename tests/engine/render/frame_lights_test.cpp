/*
 * Checks which of a scene's lights a frame uses. The main light takes the first directional slot
 * and one more directional light the second, while point lights compete by how near the edge of
 * their range comes to the viewer. The tests build lights with the fixture's helper, then hand the
 * light list, the main light, a viewer at the origin and an ambient colour to the gathering step.
 */
#include "engine/render/frame_lights.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/light.hpp"

namespace engine {
namespace {

class FrameLightsTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::instance().reset(); }
  void TearDown() override { Engine::instance().reset(); }
  Light& light(const char* name, LightType type, Vec3 position, float intensity = 1,
               float range = 10) {
    GameObject* o = GameObject::create(name);
    o->transform().setPosition(position);
    o->transform().setEulerAngles({90, 0, 0});  // straight down
    auto& l = o->addComponent<Light>();
    l.type = type;
    l.intensity = intensity;
    l.range = range;
    return l;
  }
};

TEST_F(FrameLightsTest, TheSunTheFlashAndTheNearestPointLights) {
  Light& sun = light("Sun", LightType::Directional, {}, 0.8f);
  light("Lamp far", LightType::Point, {100, 0, 0}, 1, 10);
  light("Lamp wide", LightType::Point, {40, 0, 0}, 1, 45);  // the viewer is inside its reach
  // These lamps stand at x = 2, 5, 8 and 11 with range 2, so their edges are 0, 3, 6 and 9 away.
  // By plain distance they would fill all four slots and shut out the wide lamp at 40; by edge,
  // the one at 11 drops out.
  for (int i = 0; i < 4; ++i) light("Lamp", LightType::Point, {float(2 + 3 * i), 0, 0}, 1, 2);
  Light& flash = light("Flash", LightType::Directional, {}, 2.5f);
  light("Second flash", LightType::Directional, {}, 2);  // beyond the two directional slots
  // Its edge would be at 0 - 50 = -50, ahead of every other lamp, so its absence from the result
  // shows that inactive lights are left out.
  Light& off = light("Off", LightType::Point, {0, 0, 0}, 1, 50);
  off.gameObject().setActive(false);

  FrameLights f = FrameLights::gather(Light::allLights(), Light::main(), {}, {0.2f, 0.2f, 0.2f, 1});
  EXPECT_EQ(Light::main(), &sun);
  ASSERT_EQ(f.directional.size(), 2u);
  // Intensity scales the light's colour. The sun keeps slot 0 although the flash is stronger.
  EXPECT_NEAR(f.directional[0].color.x, 0.8f, 1e-5f);
  EXPECT_NEAR(f.directional[1].color.x, 2.5f, 1e-5f);
  EXPECT_NEAR(f.directional[0].direction.y, -1, 1e-4f);
  EXPECT_GT(f.skyBoost.x, 0.5f);  // the flash lights up the sky
  EXPECT_FLOAT_EQ(f.ambient.r, 0.2f);
  (void)flash;

  // The four nearest by the edge of their reach: the wide lamp (-5 m), then the lamps at 2, 5, 8.
  ASSERT_EQ(f.points.size(), std::size_t(FrameLights::kMaxPointLights));
  EXPECT_FLOAT_EQ(f.points[0].position.x, 40);
  EXPECT_FLOAT_EQ(f.points[1].position.x, 2);
  EXPECT_FLOAT_EQ(f.points[2].position.x, 5);
  EXPECT_FLOAT_EQ(f.points[3].position.x, 8);
}

TEST_F(FrameLightsTest, WithoutAMainLightColoursShowAsTheyAre) {
  light("Lamp", LightType::Point, {1, 0, 0});  // a point light is never the main light
  FrameLights f = FrameLights::gather(Light::allLights(), Light::main(), {}, {0.2f, 0.2f, 0.2f, 1});
  EXPECT_EQ(Light::main(), nullptr);
  // One directional entry remains without a main light, but it is black, and the ambient is raised
  // from the given 0.2 to 1.
  ASSERT_EQ(f.directional.size(), 1u);
  EXPECT_FLOAT_EQ(f.directional[0].color.x, 0);
  EXPECT_FLOAT_EQ(f.ambient.r, 1);
  EXPECT_EQ(f.points.size(), 1u);
}

}  // namespace
}  // namespace engine
