#pragma once
// The window run's platform events, first in every frame: quits on the window's close, follows
// resizes (the engine's screen size and the input's size conversion track the drawable size),
// toggles fullscreen on F11 or Alt+Enter, and hands every event to the window input, whose
// devices it polls once per frame.
#include "engine/core/engine_module.hpp"

namespace engine {

class Window;
class WindowInput;

class EventPump : public EngineModule {
 public:
  // Both must outlive the pump. Takes the current sizes at once.
  EventPump(Window& window, WindowInput& input);

  void onEvents() override;

 private:
  void updateSizes();
  Window& window_;
  WindowInput& input_;
};

}  // namespace engine
