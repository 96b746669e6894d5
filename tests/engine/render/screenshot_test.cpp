// Renders the demo scene in a real window (software OpenGL is fine) and checks the picture.
#include <gtest/gtest.h>

#include "support/display_guard.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/gui/gui.hpp"
#include "engine/gui/gui_module.hpp"
#include "engine/input/input_module.hpp"
#include "engine/render/demo_scene.hpp"
#include "engine/render/render_components.hpp"
#include "engine/render/render_module.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/screenshot.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>

namespace engine {
namespace {

using testing_support::DisplayGuard;

// Plain ints, so channels can be summed over many pixels and print as numbers in failure messages.
// Alpha is dropped.
struct Pixel {
  int r, g, b;
};

// Reads one pixel from tightly packed RGBA rows, top row first. With w = 640, pixel (30, 30)
// starts at byte (30 * 640 + 30) * 4 = 76920. The position must lie inside the picture.
Pixel at(const std::vector<std::uint8_t>& px, int w, int x, int y) {
  std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
  return {px[i], px[i + 1], px[i + 2]};
}

// Draws a green square through the GUI facade in the GUI pass.
// Then two overlapping squares: the first drawn has the lower depth, so it must end on top.
class GuiSquare : public Component {
 public:
  const Texture* texture = nullptr;
  const Texture* red = nullptr;
  const Texture* blue = nullptr;
  // Red covers x 60 to 100 and blue 80 to 120, so they share 80 to 100. If call order decided,
  // blue would cover that strip.
  void onGui() override {
    Gui::drawTexture({10, 10, 40, 40}, texture);
    Gui::setDepth(-1);
    Gui::drawTexture({60, 10, 40, 40}, red);
    Gui::setDepth(5);
    Gui::drawTexture({80, 10, 40, 40}, blue);
  }
};

// Makes a 2 by 2 opaque texture of a single colour, so stretching or filtering it cannot change
// the colour a test expects.
const Texture* solid(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 4; ++i) px.insert(px.end(), {r, g, b, 255});
  return Texture::create(name, 2, 2, px);
}

// Asks for four channels whatever the file holds, so the result fits at(). The pixels are copied
// out and the decoder's buffer is freed; a file that cannot be read gives an empty vector.
std::vector<std::uint8_t> loadPng(const std::string& path, int& w, int& h) {
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return {};
  std::vector<std::uint8_t> px(data, data + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(data);
  return px;
}

TEST(Screenshot, DemoSceneRendersWithTheDisplayLayerOverTheWorld) {
  // Declared first and therefore destroyed last, after the window and the modules that use the
  // display.
  DisplayGuard display;
  if (!display.ok()) GTEST_SKIP() << display.reason();
  registerRenderComponents();
  Engine::instance().reset();
  Engine::instance().setHeadless(false);
  WindowOptions options;
  options.width = 640;
  options.height = 360;
  auto render = RenderModule::create(options);
  ASSERT_NE(render, nullptr) << "the window could not be opened under the display";
  GuiModule gui;
  InputModule input;
  Engine::instance().addModule(&input);
  Engine::instance().addModule(render.get());
  Engine::instance().addModule(&gui);
  buildRenderDemoScene();
  auto& squares = GameObject::create("GuiSquare")->addComponent<GuiSquare>();
  squares.texture = solid("test_green", 0, 255, 0);
  squares.red = solid("test_red", 255, 0, 0);
  squares.blue = solid("test_blue", 0, 0, 255);

  auto path = (std::filesystem::temp_directory_path() /
               ("velmorine_demo_" + std::to_string(::getpid()) + ".png"))
                  .string();
  // A leftover file of the same name must not pass for the new picture.
  std::filesystem::remove(path);
  bool taken = false;
  // The callback writes to a local variable, which stays in scope while the frames below run.
  render->requestScreenshot(path, 0.3f, [&](bool ok) { taken = ok; });
  // The limit of 300 frames makes a screenshot that never arrives a failed test and not an endless
  // loop.
  for (int i = 0; i < 300 && !taken; ++i) Engine::instance().runFrame();

  // The engine was given plain pointers to these modules, so they are taken out before the objects
  // go away.
  Engine::instance().removeModule(&gui);
  Engine::instance().removeModule(render.get());
  Engine::instance().removeModule(&input);
  Engine::instance().reset();
  render.reset();
  // Checked only after the teardown, so a missed screenshot still leaves the engine reset for the
  // next test.
  ASSERT_TRUE(taken);

  int w = 0, h = 0;
  auto px = loadPng(path, w, h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 360);

  // Not blank: many distinct colours.
  std::set<int> colours;
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 7) {
      Pixel p = at(px, w, x, y);
      // Each channel is cut to 16 levels and packed into one number, so pure magenta becomes 15 <<
      // 8 | 15 = 3855. Tiny shading differences fall together and do not inflate the count.
      colours.insert((p.r / 16) << 8 | (p.g / 16) << 4 | (p.b / 16));
    }
  EXPECT_GT(colours.size(), 20u);

  // The display-layer quad is unlit magenta at the exact centre, over the world's blue backdrop.
  Pixel centre = at(px, w, w / 2, h / 2);
  EXPECT_GT(centre.r, 240);
  EXPECT_LT(centre.g, 15);
  EXPECT_GT(centre.b, 240);
  // At x = 320 + 36 = 356, just past the quad's edge, the backdrop must show again.
  Pixel beside = at(px, w, w / 2 + h / 10, h / 2);
  EXPECT_GT(beside.b, beside.r + 40) << beside.r << "," << beside.g << "," << beside.b;
  EXPECT_GT(beside.b, beside.g);

  // The GUI pass draws over everything: the green square in the top-left corner.
  Pixel square = at(px, w, 30, 30);
  EXPECT_LT(square.r, 10);
  EXPECT_GT(square.g, 245);
  EXPECT_LT(square.b, 10);
  Pixel overlap = at(px, w, 90, 30);  // red (depth -1) over blue (depth 5)
  EXPECT_GT(overlap.r, 245);
  EXPECT_LT(overlap.b, 10);
  // Past x = 100 only blue is left, which proves it was drawn at all and merely covered in the
  // overlap.
  Pixel blueOnly = at(px, w, 110, 30);
  EXPECT_GT(blueOnly.b, 245);
}

TEST(Screenshot, AWorldDrawnAtHalfTheResolutionStillFillsTheWindow) {
  DisplayGuard display;
  if (!display.ok()) GTEST_SKIP() << display.reason();
  registerRenderComponents();
  Engine::instance().reset();
  Engine::instance().setHeadless(false);
  WindowOptions options;
  options.width = 320;
  options.height = 180;
  auto render = RenderModule::create(options);
  ASSERT_NE(render, nullptr) << "the window could not be opened under the display";
  Engine::instance().addModule(render.get());
  buildRenderDemoScene();
  // The settings are static and would outlast this test, so the old values are kept and put back
  // below.
  const float scaleBefore = RenderSettings::renderScale();
  const bool dynamicBefore = RenderSettings::dynamicResolution();
  // Otherwise measured frame times could move the scale away from the one being tested.
  RenderSettings::setDynamicResolution(false);
  auto frameAt = [&](float scale) {
    RenderSettings::setRenderScale(scale);
    auto path = (std::filesystem::temp_directory_path() /
                 ("velmorine_scaled_" + std::to_string(::getpid()) + ".png"))
                    .string();
    bool taken = false;
    render->requestScreenshot(path, 0, [&](bool ok) { taken = ok; });
    for (int i = 0; i < 30 && !taken; ++i) Engine::instance().runFrame();
    int w = 0, h = 0;
    auto px = taken ? loadPng(path, w, h) : std::vector<std::uint8_t>{};
    // Both calls use the same path, so deleting the file keeps the second from reading the first
    // one's picture.
    std::filesystem::remove(path);
    return px;
  };
  const auto full = frameAt(1), half = frameAt(0.5f);
  RenderSettings::setRenderScale(scaleBefore);
  RenderSettings::setDynamicResolution(dynamicBefore);
  Engine::instance().removeModule(render.get());
  Engine::instance().reset();
  render.reset();
  ASSERT_EQ(full.size(), 320u * 180u * 4u);
  // The saved picture has the window's size even when the world was drawn at half scale. Either
  // vector is empty if its screenshot failed, so these checks also guard the reads below.
  ASSERT_EQ(half.size(), full.size());
  // Block by block the half-resolution picture is the full one, only softer.
  int differing = 0;
  // Averaging blocks of 20 by 20 pixels evens out the blur along edges while a shifted or partly
  // filled picture would still stand out.
  for (int by = 0; by < 180; by += 20)
    for (int bx = 0; bx < 320; bx += 20) {
      int sum[2][3] = {};
      for (int y = by; y < by + 20; ++y)
        for (int x = bx; x < bx + 20; ++x) {
          const Pixel a = at(full, 320, x, y), b = at(half, 320, x, y);
          sum[0][0] += a.r, sum[0][1] += a.g, sum[0][2] += a.b;
          sum[1][0] += b.r, sum[1][1] += b.g, sum[1][2] += b.b;
        }
      // A block has 400 pixels, so the division gives the mean difference of a channel, rounded
      // down: a sum of 9999 gives 24 and passes, 10000 gives 25 and counts. The break counts a
      // block once even if several channels differ.
      for (int c = 0; c < 3; ++c)
        if (std::abs(sum[0][c] - sum[1][c]) / 400 > 24) {
          ++differing;
          break;
        }
    }
  EXPECT_LE(differing, 6) << "of 144 blocks";
}

}  // namespace
}  // namespace engine
