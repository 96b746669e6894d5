/*
 * Checks how scene data turns into render components, and how those components and the global
 * render settings treat odd values. Most tests go through a fixture that registers the component
 * types, clears the engine and settings, writes JSON to a temporary file and loads it into the
 * active scene. The tests then look objects up by name and compare their state, the load report's
 * error count and the captured log. Engine and RenderSettings are process-wide, so they are reset
 * around the fixture's tests to keep one from leaking into the next. The last test needs no scene
 * and works on RenderSettings alone.
 */
#include "engine/render/render_components.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/text_mesh.hpp"

namespace engine {
namespace {

// Gives a test an empty scene and default render settings, plus a scratch scene file that is
// deleted afterwards.
class RenderComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loader has to know the render component types before a scene names them, so this comes
    // ahead of any load().
    registerRenderComponents();
    Engine::instance().reset();
    RenderSettings::reset();
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's scene.
    file_ = std::filesystem::temp_directory_path() /
            ("velmorine_render_scene_" + std::to_string(::getpid()) + ".json");
  }
  void TearDown() override {
    Engine::instance().reset();
    RenderSettings::reset();
    std::filesystem::remove(file_);
  }
  LoadReport load(const std::string& json) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // loader reads a complete file.
    std::ofstream(file_) << json;
    return SceneLoader::loadSceneFile(file_, Engine::instance().activeScene());
  }
  std::filesystem::path file_;
};

TEST_F(RenderComponentsTest, SceneDataBuildsCamerasMeshesTextAndWeather) {
  LoadReport r = load(R"({"objects": [
    {"name": "UICamera", "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 0.5,
       "depth": 1, "clearFlags": "Depth", "cullingMask": ["UI"]}]},
    {"name": "Road", "components": [{"type": "MeshRenderer", "mesh": "road", "width": 6,
       "points": [[0, 0, 0], [0, 0, 50], [20, 0, 80]], "color": [0.2, 0.2, 0.2]}]},
    {"name": "GasPedal", "layer": "UI", "components": [{"type": "MeshRenderer", "mesh": "quad",
       "transparent": true, "unlit": true, "color": [1, 1, 1, 0.5]}]},
    {"name": "Info", "components": [{"type": "TextMesh", "text": "1/5", "size": 0.1, "anchor": "UpperLeft"}]},
    {"name": "Rain", "components": [{"type": "ParticleSystem", "kind": "snow", "rate": 100}]},
    {"name": "Sky", "components": [{"type": "Skybox", "fog": true, "fogStart": 10, "fogEnd": 90}]}
  ]})");
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.objects, 6);
  Camera* ui = GameObject::find("UICamera")->getComponent<Camera>();
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->orthographic);
  EXPECT_EQ(ui->clearFlags, CameraClearFlags::Depth);
  // Equality, not a bit test: the mask must hold the UI layer and nothing else.
  EXPECT_EQ(ui->cullingMask, Layers::bit(Layers::index("UI")));
  auto* road = GameObject::find("Road")->getComponent<MeshRenderer>();
  ASSERT_TRUE(road->mesh());
  // Three points make two stretches, which as plain quads would be only 4 triangles, so more than
  // 10 means the road is subdivided along its way.
  EXPECT_GT(road->mesh()->triangleCount(), 10);
  auto* pedal = GameObject::find("GasPedal")->getComponent<MeshRenderer>();
  EXPECT_TRUE(pedal->material().transparent);
  EXPECT_EQ(pedal->material().color.a, 0.5f);
  auto* info = GameObject::find("Info")->getComponent<TextMesh>();
  EXPECT_EQ(info->text(), "1/5");
  EXPECT_EQ(info->anchor(), TextAnchor::UpperLeft);
  auto* snow = GameObject::find("Rain")->getComponent<ParticleSystem>();
  // The object is called "Rain" but its data says snow: the kind must come from the data.
  EXPECT_EQ(snow->kind, ParticleSystem::Kind::Snow);
  // The fog members of the Skybox component end up in the global settings, so they are read from
  // there and not from the object.
  EXPECT_EQ(RenderSettings::fogMode(), FogMode::Linear);
  EXPECT_EQ(RenderSettings::fogEnd(), 90);
}

TEST_F(RenderComponentsTest, BadRenderDataIsReportedAndSkipped) {
  // Must exist before the load, since the messages checked below are logged during it.
  LogCapture logs;
  LoadReport r = load(R"({"objects": [
    {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]},
    {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "road", "points": [[0, 0, 0]]}]},
    {"name": "C", "components": [{"type": "Camera", "clearFlags": "Sometimes"}]},
    {"name": "D", "components": [{"type": "TextMesh", "anchor": "Nowhere"}]},
    {"name": "E", "components": [{"type": "MeshRenderer", "mesh": "box", "segments": 1000}]},
    {"name": "Fine", "components": [{"type": "MeshRenderer", "mesh": "sphere"}]}
  ]})");
  // One error for each of A to E. The box with 1000 segments is covered by this count alone, as no
  // message is checked for it.
  EXPECT_EQ(r.errors, 5);
  EXPECT_TRUE(logs.contains("unknown mesh kind \"teapot\""));
  EXPECT_TRUE(logs.contains("at least two points"));
  EXPECT_TRUE(logs.contains("clearFlags"));
  EXPECT_TRUE(logs.contains("unknown anchor"));
  // The last object in the list still loads, so earlier errors do not stop the rest of the scene.
  EXPECT_NE(GameObject::find("Fine"), nullptr);
}

// A parts mesh is one mesh of many placed, turned, sized and coloured shapes. A scene file's parts
// are read when the mesh is first built: a bad part names itself then and nothing is drawn.
TEST_F(RenderComponentsTest, PartsMergeIntoOneColouredMeshAndBadPartsAreNamed) {
  LogCapture logs;
  LoadReport r = load(R"({"objects": [
    {"name": "Block", "components": [{"type": "MeshRenderer", "mesh": "parts", "parts": [
      {"shape": "box", "position": [10, 5, 0], "size": [4, 10, 4], "color": [1, 0, 0]},
      {"shape": "cone", "position": [0, 2, 0], "radius": 1, "height": 4, "segments": 6,
       "rotation": [0, 45, 0], "color": [0, 0, 1, 1]},
      {"shape": "sphere", "position": [-5, 0, 0], "scale": [2, 0.5, 2]}]}]},
    {"name": "Teapot", "components": [{"type": "MeshRenderer", "mesh": "parts",
      "parts": [{"shape": "box"}, {"shape": "teapot"}]}]},
    {"name": "Odd", "components": [{"type": "MeshRenderer", "mesh": "parts",
      "parts": [{"shape": "box", "spin": 3}]}]},
    {"name": "Empty", "components": [{"type": "MeshRenderer", "mesh": "parts", "parts": []}]}
  ]})");
  // Three objects have bad parts, yet nothing is reported so far because no mesh has been asked
  // for.
  EXPECT_EQ(r.errors, 0);
  EXPECT_FALSE(logs.contains("parts["));
  for (const char* bad : {"Teapot", "Odd", "Empty"}) {
    auto* renderer = GameObject::find(bad)->getComponent<MeshRenderer>();
    ASSERT_TRUE(renderer) << bad;
    // Calling mesh() is what triggers the build, so the message checks have to follow this loop.
    EXPECT_EQ(renderer->mesh(), nullptr) << bad;
  }
  EXPECT_TRUE(logs.contains("object \"Teapot\": parts[1] has an unknown shape \"teapot\""));
  EXPECT_TRUE(logs.contains("object \"Odd\": parts[0] has an unknown member \"spin\""));
  EXPECT_TRUE(logs.contains("at least one part"));
  auto* block = GameObject::find("Block")->getComponent<MeshRenderer>();
  ASSERT_TRUE(block && block->mesh());
  const Mesh& m = *block->mesh();
  // The box (24 vertices) in red around (10, 5, 0), the cone in blue, the squashed sphere white.
  EXPECT_EQ(m.vertices.front().color, (Color{1, 0, 0, 1}));
  // The box is 4 wide around x = 10, so its corners lie at 8 and 12, within 2.01 of the centre.
  EXPECT_NEAR(m.vertices.front().position.x, 10, 2.01f);
  // Vertex 24 is the first after the box's 0 to 23, which shows that parts are appended in the
  // order they are listed.
  EXPECT_EQ(m.vertices[24].color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(m.vertices.back().color, Color::white());
  const Bounds b = m.bounds();
  // Right side of the box: 10 + 4 / 2 = 12. Its top is likewise 5 + 10 / 2 = 10.
  EXPECT_NEAR(b.max.x, 12, 1e-3f);
  EXPECT_NEAR(b.max.y, 10, 1e-3f);
  EXPECT_NEAR(b.min.x, -6, 1e-3f);      // the sphere stretched to radius 1 across
  EXPECT_NEAR(b.min.y, -0.25f, 1e-3f);  // and squashed to a quarter up and down
}

// Parts handed over as data already parsed are checked when they are given.
TEST_F(RenderComponentsTest, PartsGivenAsDataAreCheckedAtLoad) {
  LogCapture logs;
  const LoadReport r = SceneLoader::loadSceneDocument(
      nlohmann::json::parse(R"({"objects": [{"name": "Teapot", "components": [{"type":
        "MeshRenderer", "mesh": "parts", "parts": [{"shape": "teapot"}]}]}]})"),
      "data", Engine::instance().activeScene());
  // Unlike the same mistake in a scene file, this one counts as a load error and leaves no object
  // behind.
  EXPECT_EQ(r.errors, 1);
  EXPECT_TRUE(logs.contains("parts[0] has an unknown shape \"teapot\""));
  EXPECT_EQ(GameObject::find("Teapot"), nullptr);
}

TEST_F(RenderComponentsTest, TextChangesBumpTheVersionOnlyWhenTheyChangeSomething) {
  auto& t = GameObject::create("T")->addComponent<TextMesh>();
  unsigned v = t.version();
  t.setText("");
  t.setColor(Color::white());
  t.setSize(-1);
  // None of the three calls may count as a change, not even the negative size.
  EXPECT_EQ(t.version(), v);
  t.setText("3/5");
  t.setColor(Color::red());
  // Exactly one step for each of the two setters that changed something.
  EXPECT_EQ(t.version(), v + 2);
}

TEST_F(RenderComponentsTest, ParticlesFillTheirVolumeAndStayBounded) {
  GameObject* o = GameObject::create("Rain");
  o->transform().setPosition({0, 10, 0});
  auto& p = o->addComponent<ParticleSystem>();
  // Rain falls through the 8 m column in about half a second: this rate hits the cap.
  p.rate = 5000;
  // At 5000 a second, a step of 0.02 s asks for 100 new particles, so the cap of 500 is reached
  // early in the 100 steps.
  p.maxParticles = 500;
  p.area = {10, 8, 10};
  for (int i = 0; i < 100; ++i) p.simulate(0.02f);
  EXPECT_EQ(p.particleCount(), 500);
  for (const auto& q : p.particles()) {
    // Half of the 10 m width on either side of the emitter, which stands at x = 0.
    ASSERT_LE(std::fabs(q.position.x), 5.0f);
    // The volume spans y = 6 to 14 around the emitter, and a drop may fall another 8 m below it,
    // down to -2.
    ASSERT_GE(q.position.y, 10 - 4 - 8 - 1e-3f);
    ASSERT_LE(q.position.y, 10 + 4 + 1e-3f);
  }
  p.emitting = false;
  // Two simulated seconds, well beyond the half second a drop lives, so the remaining ones run out
  // with no new ones added.
  for (int i = 0; i < 100; ++i) p.simulate(0.02f);
  EXPECT_EQ(p.particleCount(), 0);
  // Nothing is asserted after this: the call only has to return.
  p.simulate(std::nanf(""));  // ignored
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(RenderSettings, QualityValuesAreKeptInRange) {
  // No fixture here, so the test clears the shared settings itself, both now and at the end.
  RenderSettings::reset();
  struct Case {
    int asked, kept;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {64, 8}};
  // Sample counts go down to the nearest of 0, 2, 4 and 8: 3 becomes 2, 7 becomes 4, and 64 stops
  // at 8.
  for (auto c : cases) {
    RenderSettings::setAntiAliasing(c.asked);
    EXPECT_EQ(RenderSettings::antiAliasing(), c.kept) << c.asked;
  }
  RenderSettings::setFog(FogMode::Linear, Color::white(), 100, 20, -5);  // end before start
  // An end of 20 before a start of 100 must still give a range of positive length, and the
  // negative density becomes 0.
  EXPECT_GT(RenderSettings::fogEnd(), RenderSettings::fogStart());
  EXPECT_EQ(RenderSettings::fogDensity(), 0);
  RenderSettings::setFog(FogMode::Exponential, Color::white(), std::nanf(""), std::nanf(""), 0.02f);
  EXPECT_EQ(RenderSettings::fogStart(), 0);
  EXPECT_GT(RenderSettings::fogEnd(), 0);
  // The view distance shortens the fog as drawn, never the scene's own values.
  RenderSettings::setFog(FogMode::Linear, Color::white(), 150, 900, 0.02f);
  // The share is held between 0.25 and 1, with NaN taken as 1, and shrinks only the stretch beyond
  // the fog start: 150 + 0.6 * (900 - 150) = 600.
  struct Share {
    float asked, kept, end;
  } shares[] = {
      {0.6f, 0.6f, 600}, {1, 1, 900}, {2, 1, 900}, {0, 0.25f, 337.5f}, {std::nanf(""), 1, 900}};
  for (auto c : shares) {
    RenderSettings::setViewDistance(c.asked);
    EXPECT_FLOAT_EQ(RenderSettings::viewDistance(), c.kept) << c.asked;
    EXPECT_FLOAT_EQ(RenderSettings::drawnFogEnd(), c.end) << c.asked;
    // Density grows as the view shortens: 0.02 / 0.25 = 0.08 at the smallest share.
    EXPECT_FLOAT_EQ(RenderSettings::drawnFogDensity(), 0.02f / c.kept) << c.asked;
    EXPECT_EQ(RenderSettings::fogEnd(), 900) << c.asked;
  }
  RenderSettings::reset();
  EXPECT_EQ(RenderSettings::fogMode(), FogMode::Off);
  EXPECT_EQ(RenderSettings::viewDistance(), 1);
}

}  // namespace
}  // namespace engine
