#pragma once
// Plugs the input state into the frame loop: builds the frame's touches and controls in onInput.
// Add one to the engine in every run (window or headless).
#include "engine/core/engine_module.hpp"

namespace engine {

class InputModule : public EngineModule {
 public:
  void onInput() override;
};

}  // namespace engine
