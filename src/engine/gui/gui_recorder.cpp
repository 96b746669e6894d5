/*
 * Installs itself as the Gui backend on construction and stores a copy of each submitted command,
 * which the queries then filter.
 */
#include "engine/gui/gui_recorder.hpp"

namespace engine {

GuiRecorder::GuiRecorder(bool clearEachFrame)
    : previous_(Gui::backend()), clearEachFrame_(clearEachFrame) {
  Gui::setBackend(this);
}

GuiRecorder::~GuiRecorder() {
  // If another backend has been installed since, it stays in place instead of being replaced by
  // the older one.
  if (Gui::backend() == this) Gui::setBackend(previous_);
}

void GuiRecorder::beginFrame() {
  if (clearEachFrame_) commands_.clear();
}

std::vector<GuiCommand> GuiRecorder::ofKind(GuiCommandKind kind) const {
  std::vector<GuiCommand> out;
  for (const auto& c : commands_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::vector<GuiCommand> GuiRecorder::labelsWithText(std::string_view text) const {
  std::vector<GuiCommand> out;
  for (const auto& c : commands_)
    if (c.kind == GuiCommandKind::Label && c.text == text) out.push_back(c);
  return out;
}

}  // namespace engine
