// Lights as they show on screen, in a real window (software OpenGL is fine): a lightning flash
// brightens the ground and the sky, a point light brightens the ground near it and nowhere else,
// per pixel and per vertex, at render scale 1 and below it; flat surfaces lit per vertex where that
// looks the same as per pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_module.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/screenshot.hpp"
#include "support/display_guard.hpp"

namespace engine {
namespace {

constexpr int kW = 320, kH = 180;

// Mean brightness (0-255) of a rectangle of the frame, top row first.
double brightness(const std::vector<std::uint8_t>& px, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
      sum += (px[i] + px[i + 1] + px[i + 2]) / 3.0;
    }
  return n ? sum / n : 0;
}

// The largest difference of one colour channel between two frames.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// The same mesh with its corner normals nudged apart by far less than shows: to the renderer no
// longer a mesh of flat triangles.
std::shared_ptr<Mesh> nudged(const Mesh& m) {
  auto copy = std::make_shared<Mesh>();
  copy->vertices = m.vertices;
  copy->indices = m.indices;
  for (std::size_t i = 0; i < copy->vertices.size(); ++i)
    copy->vertices[i].normal.x += i % 2 ? 4e-5f : -4e-5f;
  copy->changed();
  return copy;
}

class LightingScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.ok()) GTEST_SKIP() << display_.reason();
    Engine::instance().reset();
    RenderSettings::reset();
    WindowOptions options;
    options.width = kW;
    options.height = kH;
    options.vsync = false;
    render_ = RenderModule::create(options);
    ASSERT_NE(render_, nullptr);
    GameObject* cam = GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 6, -10});
    cam->transform().lookAt({0, 0, 2});
    cam->addComponent<Camera>();
    GameObject* ground = GameObject::create("Ground");
    auto& r = ground->addComponent<MeshRenderer>();
    r.setMesh(Mesh::plane(60, 60, 24));
    r.material().color = {0.5f, 0.5f, 0.5f, 1};
    sun_ = &light("Sun", LightType::Directional, {}, 0.3f);
    flash_ = &light("Flash", LightType::Directional, {}, 2.5f);
    flash_->gameObject().setActive(false);
    RenderSettings::setAmbientLight({0.15f, 0.15f, 0.15f, 1});
  }
  void TearDown() override {
    Engine::instance().reset();
    RenderSettings::reset();
    render_.reset();
  }
  Light& light(const char* name, LightType type, Vec3 at, float intensity) {
    GameObject* o = GameObject::create(name);
    o->transform().setPosition(at);
    o->transform().setEulerAngles({90, 0, 0});  // shining straight down
    auto& l = o->addComponent<Light>();
    l.type = type;
    l.intensity = intensity;
    l.shadows = false;
    return l;
  }
  std::vector<std::uint8_t> frame(float scale = 1) {
    render_->renderer().renderFrame(kW, kH, scale);
    return Screenshot::readFramebuffer(kW, kH);
  }

  testing_support::DisplayGuard display_;
  std::unique_ptr<RenderModule> render_;
  Light* sun_ = nullptr;
  Light* flash_ = nullptr;
};

TEST_F(LightingScreenshotTest, TheFlashLightsTheGroundAndTheSky) {
  for (bool perVertex : {false, true})
    for (float scale : {1.0f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << "per vertex " << perVertex << ", scale " << scale);
      RenderSettings::setVertexLighting(perVertex);
      flash_->gameObject().setActive(false);
      auto dark = frame(scale);
      flash_->gameObject().setActive(true);
      auto lit = frame(scale);
      // The ground fills the lower half, the sky the top rows.
      double groundDark = brightness(dark, 0, kH / 2, kW, kH);
      double groundLit = brightness(lit, 0, kH / 2, kW, kH);
      EXPECT_GT(groundLit, groundDark + 60) << groundDark << " -> " << groundLit;
      EXPECT_GT(brightness(lit, 0, 0, kW, 8), brightness(dark, 0, 0, kW, 8) + 20);
    }
}

TEST_F(LightingScreenshotTest, APointLightBrightensTheGroundNearItOnly) {
  auto before = frame();
  Light& lamp = light("Lamp", LightType::Point, {-8, 1.5f, 2}, 3);
  lamp.range = 6;
  auto after = frame();
  // Where the lamp stands (left of the centre) and far from it (the right edge).
  Vec3 near = Camera::main()->worldToScreenPoint({-8, 0, 2});
  int nx = int(near.x), ny = kH - int(near.y);
  ASSERT_GT(nx, 10);
  ASSERT_LT(ny, kH - 10);
  EXPECT_GT(brightness(after, nx - 8, ny - 4, nx + 8, ny + 4),
            brightness(before, nx - 8, ny - 4, nx + 8, ny + 4) + 40);
  EXPECT_NEAR(brightness(after, kW - 30, kH / 2, kW, kH),
              brightness(before, kW - 30, kH / 2, kW, kH), 1.0);
}

TEST_F(LightingScreenshotTest, FlatSurfacesLitPerVertexLookAsTheyDoPerPixel) {
  sun_->transform().setEulerAngles({50, 30, 0});  // faces of the block lit unevenly
  GameObject* block = GameObject::create("Block");
  block->transform().setPosition({1, 1.5f, 4});
  block->transform().setEulerAngles({0, 35, 0});
  auto& blockRenderer = block->addComponent<MeshRenderer>();
  blockRenderer.setMesh(Mesh::box({3, 3, 3}));
  blockRenderer.material().color = {0.8f, 0.4f, 0.3f, 1};
  auto& ground = *GameObject::find("Ground")->getComponent<MeshRenderer>();
  const auto flatGround = ground.mesh(), flatBlock = blockRenderer.mesh();
  const auto smoothGround = nudged(*flatGround), smoothBlock = nudged(*flatBlock);
  auto frameWith = [&](bool flat) {
    ground.setMesh(flat ? flatGround : smoothGround);
    blockRenderer.setMesh(flat ? flatBlock : smoothBlock);
    return frame();
  };
  const Color fogColor{0.9f, 0.9f, 0.95f, 1};
  RenderSettings::setFog(FogMode::Off, fogColor, 0, 1, 0);
  const auto unfogged = frameWith(true);
  struct Case {
    const char* what;
    float fogStart, fogEnd;
  } cases[] = {
      {"no fog", 0, 0},
      {"fog over the far ground", 8, 30},
      {"fog beyond everything", 200, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderSettings::setFog(c.fogEnd > 0 ? FogMode::Linear : FogMode::Off, fogColor, c.fogStart,
                           c.fogEnd, 0);
    const auto flat = frameWith(true);
    EXPECT_LE(largestDifference(flat, frameWith(false)), 2);
    // The lower half is ground and block: fogged only where the fog reaches them.
    auto lower = [&](const std::vector<std::uint8_t>& px) {
      return brightness(px, 0, kH / 2, kW, kH);
    };
    if (c.fogStart == 8)
      EXPECT_GT(lower(flat), lower(unfogged) + 10);
    else
      EXPECT_NEAR(lower(flat), lower(unfogged), 0.5);
  }
}

}  // namespace
}  // namespace engine
