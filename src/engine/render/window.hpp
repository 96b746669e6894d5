#pragma once
// The SDL2 window with its OpenGL context: resizable, high-DPI aware, windowed or fullscreen
// desktop. Tries an OpenGL 3.3 core context first, then OpenGL ES 3.0.
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
  std::string title = "Velmorine";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;    // where the display offers it; benchmarks turn it off
  bool hidden = false;  // for benchmarks and tests that only read back pixels
};

class Window {
 public:
  // Opens the window; null (logged with the reason) when there is no display or no GL 3.3/ES 3.0.
  static std::unique_ptr<Window> open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool isEs() const { return es_; }
  // Whether swaps wait for the display's refresh.
  bool vsync() const { return vsync_; }
  // Size in screen points and in pixels (they differ on high-DPI screens).
  void windowSize(int& w, int& h) const;
  void drawableSize(int& w, int& h) const;
  void setFullscreen(bool on);
  // Size in screen points of the window when it is not fullscreen.
  void setSize(int width, int height);
  bool fullscreen() const { return fullscreen_; }
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  void swap();
  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool es_ = false;
  bool fullscreen_ = false;
  bool vsync_ = false;
};

}  // namespace engine
