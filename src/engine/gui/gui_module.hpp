#pragma once
// Frames the GUI pass: resets the facade's state and starts the backend's frame before the
// components' onGui, and lets the backend draw or record after them. Add one to the engine in
// every run (the window installs its ImGui backend, headless runs may install a GuiRecorder).
#include "engine/core/engine_module.hpp"

namespace engine {

class GuiModule : public EngineModule {
 public:
  void onGuiBegin() override;
  void onGui() override;
  // Each component starts its GUI work with the default skin, depth and matrix.
  void onComponentGui() override;
};

}  // namespace engine
