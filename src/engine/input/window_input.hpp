#pragma once
// The window's input backend: the mouse acts as one finger (id 0), SDL multi-touch fingers get
// ids from 1, and keys and gamepad buttons hold named controls (see controlBindings()). The
// window that pumps SDL events hands each one to handleEvent() and calls pollDevices() once per
// frame, before InputModule builds the frame.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

struct ControlBinding {
  std::string_view input;    // SDL key name ("Up", "W") or "Pad:<button>" / "Pad:<axis>+"
  std::string_view control;  // the control object to press
};

class WindowInput {
 public:
  WindowInput();
  ~WindowInput();
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  // Keys and gamepad inputs mapped onto the race controls.
  static const std::vector<ControlBinding>& controlBindings();
  // The control a key name maps to, or empty.
  static std::string_view controlForKey(std::string_view keyName);

  // Window size in points and drawable size in pixels, for converting positions (high-DPI).
  void setSizes(int windowW, int windowH, int drawableW, int drawableH);
  void handleEvent(const SDL_Event& event);
  void pollDevices();

 private:
  int idForFinger(std::int64_t sdlFinger);
  float windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
  bool mouseDown_ = false;
  std::map<std::int64_t, int> fingers_;
  std::vector<_SDL_GameController*> pads_;
};

}  // namespace engine
