/*
 * Opens an SDL window with a GL context and wraps its size, fullscreen and swap calls. Opening
 * tries two context kinds in turn, with a new window for each, keeps the first that works and then
 * chooses the swap interval. The object owns both handles until its destructor, so GL objects have
 * to be freed before it goes.
 */
#include "engine/render/window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

#include <utility>

namespace engine {

std::unique_ptr<Window> Window::open(const WindowOptions& o) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    log::error(std::string("No display for the window: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  struct Attempt {
    int profile, major, minor;
    bool es;
  } attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false},
                  {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
  // VELMORINE_GL=es (or the "gl" setting) tries OpenGL ES first, as a phone build would.
  if (Settings::get("gl", "core") == "es") std::swap(attempts[0], attempts[1]);
  std::string lastError;
  for (const auto& a : attempts) {
    // Attributes are reset so nothing carries over from an earlier attempt, and set before
    // SDL_CreateWindow, because SDL picks the window's pixel format from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->window_) {
      lastError = SDL_GetError();
      continue;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_) {
      w->es_ = a.es;
      break;
    }
    // Copied before the window is destroyed, since later SDL calls may overwrite the message.
    lastError = SDL_GetError();
    SDL_DestroyWindow(w->window_);
    // Cleared so that the destructor does not destroy this window a second time.
    w->window_ = nullptr;
  }
  if (!w->context_) {
    log::error("No OpenGL 3.3 or OpenGL ES 3.0 context: " + lastError);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // Adaptive vsync (a late frame is shown at once instead of waiting a whole refresh) where the
  // driver has it, plain vsync otherwise.
  w->vsync_ = o.vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
  // vsync_ is false when vsync was not asked for or both intervals were refused; RenderModule then
  // sleeps to the target frame rate, if one is set.
  if (!w->vsync_) SDL_GL_SetSwapInterval(0);
  w->fullscreen_ = o.fullscreen;
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  // The last SDL user shuts SDL down completely, which also frees its desktop-bus connection.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void Window::windowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }
// On a 2x screen a 1280 x 720 window can have a 2560 x 1440 drawable; RenderModule uses these
// pixels for drawing, GUI and screenshots.
void Window::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

void Window::setFullscreen(bool on) {
  // fullscreen_ changes only after a successful switch, so toggleFullscreen does not flip from a
  // state that was never reached.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
  else
    log::warning(std::string("Fullscreen switch failed: ") + SDL_GetError());
}

void Window::setSize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void Window::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace engine
