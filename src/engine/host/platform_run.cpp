/*
 * Builds the backends for a window or headless run, installs the process-wide ones and adds the
 * modules to the engine. The engine and the global hooks get plain pointers while the run object
 * keeps ownership, so the destructor first unhooks everything and only then destroys it. A window
 * run creates its renderer first, because the event pump and the display control both refer to the
 * window inside it.
 */
#include "engine/host/platform_run.hpp"

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/mixer_audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/gui/gui_module.hpp"
#include "engine/gui/gui_recorder.hpp"
#include "engine/host/event_pump.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/input/window_input.hpp"
#include "engine/platform/display.hpp"
#include "engine/render/render_components.hpp"
#include "engine/render/render_module.hpp"

namespace engine {

void registerPlatformComponents() {
  registerRenderComponents();
  AudioSource::registerType();
}

// The player's window options reach the window through this.
class WindowDisplay : public DisplayControl {
 public:
  explicit WindowDisplay(Window& window) : window_(window) {}
  void windowSize(int& w, int& h) const override { window_.windowSize(w, h); }
  void setWindowSize(int w, int h) override {
    // Fullscreen is left first, so the new size applies to an ordinary window.
    if (window_.fullscreen()) window_.setFullscreen(false);
    window_.setSize(w, h);
  }
  bool fullscreen() const override { return window_.fullscreen(); }
  void setFullscreen(bool on) override {
    if (on != window_.fullscreen()) window_.setFullscreen(on);
  }

 private:
  Window& window_;
};

PlatformRun::PlatformRun() = default;

std::unique_ptr<PlatformRun> PlatformRun::start(const PlatformOptions& o) {
  std::unique_ptr<PlatformRun> run(new PlatformRun());
  Engine& engine = Engine::instance();
  if (o.window) {
    run->render_ = RenderModule::create(o.windowOptions);
    if (!run->render_) return nullptr;
    run->windowInput_ = std::make_unique<WindowInput>();
    run->pump_ = std::make_unique<EventPump>(run->render_->window(), *run->windowInput_);
    run->display_ = std::make_unique<WindowDisplay>(run->render_->window());
    Display::install(run->display_.get());
    engine.setHeadless(false);
    run->audio_ = MixerAudio::openOrSilent();
    if (!o.screenshotPath.empty()) {
      // The callback keeps a plain pointer to the run. It stays valid when the unique_ptr is
      // handed to the caller, since the object itself does not move.
      PlatformRun* self = run.get();
      bool quit = o.quitAfterScreenshot;
      run->render_->requestScreenshot(o.screenshotPath, o.screenshotAt, [self, quit](bool ok) {
        self->screenshotWritten_ = ok;
        if (quit) Engine::instance().requestQuit();
      });
    }
  } else {
    engine.setHeadless(true);
    if (o.recordGui) run->guiRecorder_ = std::make_unique<GuiRecorder>();
    if (o.recordAudio)
      run->audio_ = std::make_unique<AudioRecorder>();
    else
      run->audio_ = std::make_unique<SilentAudio>();
  }
  // An AudioRecorder installs itself; the others are installed here.
  if (!dynamic_cast<AudioRecorder*>(run->audio_.get())) Audio::setBackend(run->audio_.get());
  // Clears contacts, held inputs and controls left by an earlier run; the binding table survives.
  Input::reset();
  run->input_ = std::make_unique<InputModule>();
  run->gui_ = std::make_unique<GuiModule>();
  // The pump goes in ahead of the input module, which turns what the pump has fed into the frame's
  // touches and controls.
  if (run->pump_) engine.addModule(run->pump_.get());
  engine.addModule(run->input_.get());
  if (run->render_) engine.addModule(run->render_.get());
  engine.addModule(run->gui_.get());
  return run;
}

AudioRecorder* PlatformRun::audioRecorder() const {
  // Gives null when the run plays through the mixer or is silent.
  return dynamic_cast<AudioRecorder*>(audio_.get());
}

PlatformRun::~PlatformRun() {
  Engine& engine = Engine::instance();
  // Modules leave in the reverse of the order they were added, and all of them before any is
  // destroyed.
  engine.removeModule(gui_.get());
  if (render_) engine.removeModule(render_.get());
  engine.removeModule(input_.get());
  if (pump_) engine.removeModule(pump_.get());
  if (display_) Display::install(nullptr);
  // Clears the backend only if it is still this run's; one installed since then is left in place.
  if (&Audio::backend() == audio_.get()) Audio::setBackend(nullptr);
  audio_.reset();
  guiRecorder_.reset();
  // The pump refers to the window input and to the renderer's window, so it is destroyed before
  // both.
  pump_.reset();
  windowInput_.reset();
  render_.reset();
}

}  // namespace engine
