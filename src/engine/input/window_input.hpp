#pragma once
// The window's input backend: the mouse acts as one finger (id 0), SDL multi-touch fingers get
// ids from 1, keys go down and up by their key names ("Up", "W", "Return", "Escape"), gamepad
// buttons as "Pad:<button>" ("Pad:a", "Pad:dpleft") and stick and trigger halves as
// "Pad:<axis>-" / "Pad:<axis>+" (see Input for how the game's bindings turn them into controls).
// The window that pumps SDL events hands each one to handleEvent() and calls pollDevices() once
// per frame, before InputModule builds the frame.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own opaque type

namespace engine {

class WindowInput {
 public:
  WindowInput();
  ~WindowInput();
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  // The raw input name of an SDL key, gamepad button or axis, as the bindings use it.
  static std::string keyInputName(int sdlScancode);
  static std::string padButtonInputName(int sdlButton);
  static std::string padAxisName(int sdlAxis);

  // Window size in points and drawable size in pixels, for converting positions (high-DPI).
  void setSizes(int windowW, int windowH, int drawableW, int drawableH);
  void handleEvent(const SDL_Event& event);
  // Reads the gamepads' sticks and triggers (of several pads, the one pushed furthest counts).
  void pollDevices();

 private:
  int idForFinger(std::int64_t sdlFinger);
  float windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
  bool mouseDown_ = false;
  std::map<std::int64_t, int> fingers_;
  std::vector<_SDL_GameController*> pads_;
};

}  // namespace engine
