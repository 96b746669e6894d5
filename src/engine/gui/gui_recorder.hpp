#pragma once
// A GUI backend that records every command, for tests and headless runs. While it lives it is the
// installed backend (the previous one comes back when it is destroyed).
#include <vector>

#include "engine/gui/gui.hpp"

namespace engine {

class GuiRecorder : public GuiBackend {
 public:
  // With `clearEachFrame`, Gui::beginFrame() empties the record, so it holds the latest frame.
  explicit GuiRecorder(bool clearEachFrame = true);
  ~GuiRecorder() override;
  GuiRecorder(const GuiRecorder&) = delete;
  GuiRecorder& operator=(const GuiRecorder&) = delete;

  void beginFrame() override;
  void submit(const GuiCommand& command) override { commands_.push_back(command); }
  void endFrame() override { ++frames_; }

  const std::vector<GuiCommand>& commands() const { return commands_; }
  // Commands of one kind, in call order.
  std::vector<GuiCommand> ofKind(GuiCommandKind kind) const;
  // Label commands whose text is `text`.
  std::vector<GuiCommand> labelsWithText(std::string_view text) const;
  int frames() const { return frames_; }
  void clear() { commands_.clear(); }

 private:
  std::vector<GuiCommand> commands_;
  GuiBackend* previous_ = nullptr;
  bool clearEachFrame_;
  int frames_ = 0;
};

}  // namespace engine
