/*
 * Creates gauges from JSON templates written to a temporary asset folder and checks that the scene
 * values reach the component. Instantiating a template looks up component types by name and
 * textures by resource name, so both have to be in place first. One test follows a good template
 * through its first frame, the other a template whose texture name leads to a text file.
 */
#include "velmorine/gauge/gauge_components.hpp"

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/log.hpp"
#include "gauge_fixture.hpp"
#include "velmorine/gauge/speedometer_control.hpp"
#include "velmorine/gauge/speedometer_ui.hpp"

namespace velmorine {
namespace {

class GaugeComponents : public gauge_testing::GaugeTest {
 protected:
  void SetUp() override {
    GaugeTest::SetUp();
    registerGaugeComponents();
    // Templates cached by an earlier test would otherwise hide the files written here.
    engine::SceneLoader::clearCache();
    std::filesystem::create_directories(assets_ / "templates");
    makeTexture("t_dial", 8, 8);
  }
};

TEST_F(GaugeComponents, SceneDataSetsTheGaugeAndItsFeeder) {
  writeFile("templates/Gauges.json", R"({
    "name": "Speedometer",
    "components": [
      {"type": "SpeedometerUI", "LoadSettingsFromFile": false, "ControlName": "RPM", "Depth": 2,
       "GaugeSize": [120, 90], "GaugePosition": 4, "GaugePositionOffset": [3, 4],
       "GaugeDial": "t_dial", "SpeedoSkin": "t_skin", "SpeedoCapTexture": "absent",
       "EnableRPM": false, "SpeedUnitText": "mph"},
      {"type": "SpeedometerControl"}
    ]})");
  engine::GameObject* o = engine::Resources::instantiate("Gauges");
  ASSERT_NE(o, nullptr);
  frames(1);
  auto* g = o->getComponent<SpeedometerUI>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ControlName, "RPM");
  EXPECT_EQ(g->Depth, 2);
  EXPECT_EQ(g->GaugeSize, (engine::Vec2{120, 90}));
  // The template gives the position as the number 4, which maps to BottomLeft.
  EXPECT_EQ(g->GaugePosition, GaugePositionEnum::BottomLeft);
  EXPECT_TRUE(g->GaugeDial.isSet());
  EXPECT_TRUE(g->SpeedoSkin.isSet());
  EXPECT_FALSE(g->SpeedoCapTexture.isSet());  // a name that finds nothing leaves it unset
  EXPECT_FALSE(g->EnableRPM);
  // The gauge's height of 90 and its vertical offset of 4 are taken from 720, giving 626.
  EXPECT_EQ(g->_gaugePositionY, 720 - 90 - 4);  // placed when first active
  EXPECT_EQ(o->getComponent<SpeedometerControl>()->oSpeedoForRPM.get(), g);
}

TEST_F(GaugeComponents, AResourceOfTheWrongKindSkipsTheObject) {
  // The file has an image's extension but holds plain text, so the name is found and yet gives no
  // texture. Unlike an absent name, which merely leaves the field unset, this makes the whole
  // object fail to load.
  writeFile("textures/notes.png", "text, not an image");
  writeFile(
      "templates/Broken.json",
      R"({"name": "Broken", "components": [{"type": "SpeedometerUI", "GaugeDial": "notes"}]})");
  engine::LogCapture log;
  EXPECT_EQ(engine::Resources::instantiate("Broken"), nullptr);
  EXPECT_TRUE(log.contains("\"GaugeDial\": \"notes\" is a resource of another kind"));
}

}  // namespace
}  // namespace velmorine
