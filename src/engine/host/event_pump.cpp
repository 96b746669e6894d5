/*
 * Drains SDL's event queue once per frame, acting on quits, size changes and the fullscreen keys
 * before passing each event on to the window input. Size changes go to both the input and the
 * engine, so touch positions and the screen size stay in step.
 */
#include "engine/host/event_pump.hpp"

#include <SDL.h>

#include "engine/core/engine.hpp"
#include "engine/input/window_input.hpp"
#include "engine/render/window.hpp"

namespace engine {

EventPump::EventPump(Window& window, WindowInput& input) : window_(window), input_(input) {
  updateSizes();
}

void EventPump::updateSizes() {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  window_.windowSize(ww, wh);
  window_.drawableSize(dw, dh);
  input_.setSizes(ww, wh, dw, dh);
  // A drawable size of zero leaves the engine's last screen size standing, while the input still
  // receives the zeros.
  if (dw > 0 && dh > 0) Engine::instance().setScreenSize(dw, dh);
}

void EventPump::onEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: Engine::instance().requestQuit(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED)
          updateSizes();
        break;
      case SDL_KEYDOWN:
        // Key repeats are skipped, or holding F11 would keep flipping the mode.
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                              (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
          window_.toggleFullscreen();
          updateSizes();
        }
        break;
      default: break;
    }
    // The breaks above leave only the switch, so even events handled there reach the input.
    input_.handleEvent(e);
  }
  input_.pollDevices();
}

}  // namespace engine
