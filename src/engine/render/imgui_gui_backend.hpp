#pragma once
// Draws the GUI facade's commands through Dear ImGui's background draw list: collected during
// the GUI pass, ordered by depth (higher depth first, so lower depth lands on top), transformed by
// each command's matrix. Needs an ImGui context with a frame begun.
#include <vector>

#include "engine/gui/gui.hpp"

struct ImFont;

namespace engine {

class ImGuiGuiBackend : public GuiBackend {
 public:
  explicit ImGuiGuiBackend(ImFont* font) : font_(font) {}
  void beginFrame() override { commands_.clear(); }
  void submit(const GuiCommand& command) override { commands_.push_back(command); }
  void endFrame() override;

 private:
  ImFont* font_;
  std::vector<GuiCommand> commands_;
};

}  // namespace engine
