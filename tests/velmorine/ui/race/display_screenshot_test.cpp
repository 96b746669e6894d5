// Draws the race display in a real window (software OpenGL under Xvfb is fine) over a plain
// world and checks that the controls show their textures where the touches hit them.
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
#include <thread>

#include "engine/core/engine.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/gui/gui_module.hpp"
#include "engine/input/input_module.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_module.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/input/control_touches.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/ui/race/race_ui_fixture.hpp"
#include "velmorine/ui/race/register_race_ui.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>

namespace velmorine {
namespace {

using testing_support::DisplayGuard;

struct Pixel {
  int r, g, b;
};

using DisplayScreenshotTest = testing::RaceUiTest;

TEST_F(DisplayScreenshotTest, TheControlsShowTheirTexturesWhereTouchesHitThem) {
  DisplayGuard display;
  if (!display.ok()) GTEST_SKIP() << display.reason();
  engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
  engine::SceneLoader::clearCache();
  registerGameComponents();
  registerRaceUiComponents();
  engine::Engine::instance().reset();  // before the choice of race, which a reset engine drops
  Registry::setSelectedVehicle("Saleen");
  Levels::instance().setGroup("Saleen");
  game().gameType = GameManager::GameType::LEVEL;
  game().setCurrentLevel(0);
  GameSettings::setControlType(GameSettings::controlType::SWheel);

  engine::Engine::instance().setHeadless(false);
  engine::WindowOptions options;
  options.width = 640;
  options.height = 360;
  auto render = engine::RenderModule::create(options);
  ASSERT_NE(render, nullptr) << "the window could not be opened under the display";
  engine::GuiModule gui;
  engine::InputModule input;
  engine::Engine::instance().addModule(&input);
  engine::Engine::instance().addModule(render.get());
  engine::Engine::instance().addModule(&gui);

  // A plain green world behind the display.
  auto& world = engine::GameObject::create("MainCamera")->addComponent<engine::Camera>();
  world.clearFlags = engine::CameraClearFlags::SolidColor;
  world.backgroundColor = {0, 0.5f, 0, 1};
  world.depth = 0;
  world.cullingMask = engine::Layers::bit(engine::Layers::index("Default"));
  ASSERT_NE(engine::Resources::instantiate("Race/Display", {0, -500, 5}, {}), nullptr);
  heldSampler().controls.tc = false;  // the TC toggle shows dark red

  const auto path = (std::filesystem::temp_directory_path() /
                     ("velmorine_raceui_" + std::to_string(::getpid()) + ".png"))
                        .string();
  bool taken = false;
  render->requestScreenshot(path, 0.3f, [&](bool ok) { taken = ok; });
  for (int i = 0; i < 300 && !taken; ++i) engine::Engine::instance().runFrame();
  // Screen points of the controls while the display is still up (y counts from the bottom).
  std::map<std::string, engine::Vec2> points;
  for (const char* name : {"GasPedal", "SteeringWheel", "TC", "ABS", "Pause"})
    if (auto p = screenPositionOf(name)) points[name] = *p;
  const auto hitTC = raycastControl(
      *engine::GameObject::find("UICamera")->getComponent<engine::Camera>(), points["TC"]);

  engine::Engine::instance().removeModule(&gui);
  engine::Engine::instance().removeModule(render.get());
  engine::Engine::instance().removeModule(&input);
  engine::Engine::instance().reset();
  render.reset();
  ASSERT_TRUE(taken);
  ASSERT_EQ(points.size(), 5u);
  ASSERT_NE(hitTC, nullptr);

  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  auto at = [&](engine::Vec2 p, float dx = 0, float dy = 0) {
    const int x = int(p.x + dx), y = h - 1 - int(p.y + dy);
    const unsigned char* q = data + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
    return Pixel{q[0], q[1], q[2]};
  };
  auto isWorld = [](Pixel p) { return p.r < 10 && p.g > 115 && p.g < 140 && p.b < 10; };
  // The corner is the world; every control covers its own centre.
  EXPECT_TRUE(isWorld(at({4, 4})));
  for (const auto& [name, p] : points) EXPECT_FALSE(isWorld(at(p))) << name;
  // The assist faces: ABS in its authored blue, TC (switched off) dark red; each ringed in white.
  const Pixel abs = at(points["ABS"], 0, 10), tc = at(points["TC"], 0, 10);
  EXPECT_GT(abs.b, abs.r + 60) << abs.r << "," << abs.g << "," << abs.b;
  EXPECT_GT(tc.r, 100) << tc.r << "," << tc.g << "," << tc.b;
  EXPECT_LT(tc.g, 20);
  EXPECT_LT(tc.b, 20);
  stbi_image_free(data);
  if (!std::getenv("VELMORINE_KEEP_SCREENSHOT")) std::filesystem::remove(path);
}

}  // namespace
}  // namespace velmorine
