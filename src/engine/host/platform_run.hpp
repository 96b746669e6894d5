#pragma once
// Sets up the platform backends of one run and plugs them into the engine: input, GUI, sound and,
// for a window run, the window with its renderer and the event pump that feeds the window input.
// Headless runs get scripted input (fed through Input), a GUI recorder when asked, and recorded or
// silent sound. Removes everything again when destroyed. Call registerPlatformComponents() once
// before loading scenes.
#include <memory>
#include <string>

#include "engine/render/window.hpp"

namespace engine {

class AudioBackend;
class AudioRecorder;
class DisplayControl;
class EventPump;
class GuiRecorder;
class GuiModule;
class InputModule;
class RenderModule;
class WindowInput;

// Registers the render and audio components for scene data.
void registerPlatformComponents();

struct PlatformOptions {
  bool window = false;  // false: headless
  WindowOptions windowOptions;
  // Window runs: save the frame as a PNG once `screenshotAt` seconds of unscaled time have
  // passed, then (with quitAfterScreenshot) ask the engine to quit.
  std::string screenshotPath;
  float screenshotAt = 0;
  bool quitAfterScreenshot = true;
  // Headless runs: record the GUI commands and the sounds (for tests and tools).
  bool recordGui = false;
  bool recordAudio = false;
};

class PlatformRun {
 public:
  // Null (logged) when a window was asked for and cannot be opened.
  static std::unique_ptr<PlatformRun> start(const PlatformOptions& options);
  ~PlatformRun();
  PlatformRun(const PlatformRun&) = delete;
  PlatformRun& operator=(const PlatformRun&) = delete;

  RenderModule* render() const { return render_.get(); }
  GuiRecorder* guiRecorder() const { return guiRecorder_.get(); }
  AudioRecorder* audioRecorder() const;
  // Whether a requested screenshot was written (false until it was taken).
  bool screenshotWritten() const { return screenshotWritten_; }

 private:
  PlatformRun();
  std::unique_ptr<InputModule> input_;
  std::unique_ptr<GuiModule> gui_;
  std::unique_ptr<RenderModule> render_;
  std::unique_ptr<WindowInput> windowInput_;
  std::unique_ptr<EventPump> pump_;
  std::unique_ptr<DisplayControl> display_;
  std::unique_ptr<GuiRecorder> guiRecorder_;
  std::unique_ptr<AudioBackend> audio_;
  bool screenshotWritten_ = false;
};

}  // namespace engine
