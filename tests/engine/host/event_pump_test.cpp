// The window run's event pump, in a real window (skipped without a display).
#include "engine/host/event_pump.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/input/window_input.hpp"
#include "engine/render/render_module.hpp"
#include "support/display_guard.hpp"

namespace engine {
namespace {

using testing_support::DisplayGuard;

// Runs window changes through the pump and checks that the engine's screen size follows. The
// engine is a singleton, so the test resets it at both ends.
TEST(EventPump, TheScreenSizeFollowsResizesAndFullscreen) {
  // Declared first, so it is destroyed after the window and the pump.
  DisplayGuard display;
  if (!display.ok()) GTEST_SKIP() << display.reason();
  Engine::instance().reset();
  WindowOptions options;
  options.width = 320;
  options.height = 200;
  auto render = RenderModule::create(options);
  ASSERT_NE(render, nullptr);
  WindowInput input;
  EventPump pump(render->window(), input);
  Engine::instance().addModule(&pump);
  Engine::instance().addModule(render.get());
  // The size is already known once the modules are added, before a frame has run.
  EXPECT_EQ(Engine::instance().screenWidth(), 320);
  EXPECT_EQ(Engine::instance().screenHeight(), 200);
  SDL_SetWindowSize(render->window().sdlWindow(), 400, 300);
  // The window system may report a resize some time after the call, so several frames are given to
  // it.
  for (int i = 0; i < 5; ++i) Engine::instance().runFrame();
  EXPECT_EQ(Engine::instance().screenWidth(), 400);
  EXPECT_EQ(Engine::instance().screenHeight(), 300);

  render->window().toggleFullscreen();
  for (int i = 0; i < 5; ++i) Engine::instance().runFrame();
  EXPECT_TRUE(render->window().fullscreen());
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(0, &bounds);
  EXPECT_EQ(Engine::instance().screenWidth(), bounds.w);
  EXPECT_EQ(Engine::instance().screenHeight(), bounds.h);

  // Closing the window asks the engine to quit.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // The event is already in SDL's queue, so one frame is enough to see it.
  SDL_PushEvent(&quit);
  Engine::instance().runFrame();
  EXPECT_TRUE(Engine::instance().quitRequested());

  // The engine was given plain pointers, so both modules leave it before they are destroyed.
  Engine::instance().removeModule(render.get());
  Engine::instance().removeModule(&pump);
  Engine::instance().reset();
  render.reset();
}

}  // namespace
}  // namespace engine
