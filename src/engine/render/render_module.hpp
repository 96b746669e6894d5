#pragma once
// The window run's renderer in the frame loop: draws every camera in onRender (the world at the
// render scale of RenderSettings, or at the scale dynamic resolution picks from the frame times),
// starts the ImGui frame and installs the GUI backend in onGuiBegin, and in onPresent draws the
// GUI, takes a requested screenshot, swaps and waits out the rest of the frame for the target
// frame rate (with vsync the display's refresh paces the frames instead). Window events are
// pumped elsewhere (engine/host); the engine's screen size is set to the drawable size when the
// module is created.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine_module.hpp"
#include "engine/render/dynamic_resolution.hpp"
#include "engine/render/window.hpp"

namespace engine {

class GlRenderer;
class ImGuiGuiBackend;

class RenderModule : public EngineModule {
 public:
  // Opens the window and GL; null (logged) when that fails. Also registers nothing: the caller
  // adds the module to the engine.
  static std::unique_ptr<RenderModule> create(const WindowOptions& options);
  ~RenderModule() override;

  // Saves the frame as a PNG at the first presented frame whose unscaled time is at least
  // `atSeconds`; `done` (optional) is called with the success flag afterwards.
  void requestScreenshot(std::string path, float atSeconds, std::function<void(bool)> done = {});
  bool screenshotPending() const { return !screenshotPath_.empty(); }

  Window& window() { return *window_; }
  GlRenderer& renderer() { return *renderer_; }
  // Seconds spent in onRender + onPresent of the last frame (excluding the pacing wait).
  double lastFrameWorkSeconds() const { return lastWork_; }
  // The scale the world was drawn at in the last frame.
  float worldScale() const { return worldScale_; }

  void onRender() override;
  void onGuiBegin() override;
  void onGui() override;
  void onPresent() override;
  void onSceneLoaded() override;

 private:
  RenderModule() = default;
  std::unique_ptr<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<ImGuiGuiBackend> gui_;
  std::string screenshotPath_;
  float screenshotAt_ = 0;
  std::function<void(bool)> screenshotDone_;
  double renderStart_ = 0, lastWork_ = 0, nextPresent_ = 0;
  // Start of the last frame's render and the pacing wait that followed it.
  double lastRenderStart_ = 0, lastWait_ = 0;
  DynamicResolution dynamic_;
  float worldScale_ = 1;
  bool imguiFrame_ = false;
};

}  // namespace engine
