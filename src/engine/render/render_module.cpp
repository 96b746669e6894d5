/*
 * Ties the window, the GL renderer and ImGui into one engine module and paces the frames. A frame
 * passes through onRender, onGuiBegin and onPresent in that order: the world is drawn first, the
 * GUI is collected, then drawn on top, captured if asked, and swapped. The time stamps taken in
 * onRender and onPresent feed both the pacing and the choice of the next render scale. create()
 * builds the parts in order of dependence and the destructor undoes them while the GL context
 * still exists.
 */
#include "engine/render/render_module.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/engine.hpp"
#include "engine/core/render_poses.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/monotonic_clock.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/imgui_gui_backend.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/screenshot.hpp"

namespace engine {

std::unique_ptr<RenderModule> RenderModule::create(const WindowOptions& options) {
  auto window = Window::open(options);
  if (!window) return nullptr;
  auto renderer = GlRenderer::create(window->isEs());
  if (!renderer) return nullptr;
  // The module is made only once both window and renderer exist, so the destructor, which shuts
  // down the ImGui backends, does not run for a failed start.
  std::unique_ptr<RenderModule> m(new RenderModule());
  m->window_ = std::move(window);
  m->renderer_ = std::move(renderer);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files into the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImFont* font = nullptr;
  // The first file that both exists and loads wins. If neither does, ImGui's built-in font is
  // used.
  for (const auto& path : {(DataPaths::assetsDir() / "fonts" / "DejaVuSans.ttf").string(),
                           std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}) {
    if (std::filesystem::exists(path) && (font = io.Fonts->AddFontFromFileTTF(path.c_str(), 32.0f)))
      break;
  }
  if (!font) font = io.Fonts->AddFontDefault();
  ImGui_ImplSDL2_InitForOpenGL(m->window_->sdlWindow(), m->window_->glContext());
  ImGui_ImplOpenGL3_Init(m->renderer_->glslVersionLine());
  ImGui_ImplOpenGL3_CreateDeviceObjects();  // now, not in the first frame
  m->gui_ = std::make_unique<ImGuiGuiBackend>(font);
  Gui::setBackend(m->gui_.get());
  ParticleSystem::setSimulateInUpdate(true);
  RenderPoses::setEnabled(true);
  int dw = 0, dh = 0;
  m->window_->drawableSize(dw, dh);
  if (dw > 0 && dh > 0) Engine::instance().setScreenSize(dw, dh);
  return m;
}

RenderModule::~RenderModule() {
  // Another backend may have been installed since, and that one must stay.
  if (Gui::backend() == gui_.get()) Gui::setBackend(nullptr);
  ParticleSystem::setSimulateInUpdate(false);
  RenderPoses::setEnabled(false);
  if (ImGui::GetCurrentContext()) {
    // A frame begun in onGuiBegin but not yet presented is still open here and is closed before
    // the context goes.
    if (imguiFrame_) ImGui::EndFrame();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  // Released while window_, which holds the GL context, is still alive.
  renderer_.reset();
}

void RenderModule::requestScreenshot(std::string path, float atSeconds,
                                     std::function<void(bool)> done) {
  screenshotPath_ = std::move(path);
  screenshotAt_ = atSeconds;
  screenshotDone_ = std::move(done);
}

void RenderModule::onSceneLoaded() { renderer_->prepare(); }

void RenderModule::onRender() {
  renderStart_ = monotonicSeconds();
  // Two render starts 20 ms apart with a 6 ms wait between them count as a 14 ms frame. The first
  // frame has no predecessor and passes -1.
  if (RenderSettings::dynamicResolution()) {
    // The whole last frame (game logic included), without the wait that paced it.
    double frame = lastRenderStart_ > 0 ? renderStart_ - lastRenderStart_ - lastWait_ : -1;
    worldScale_ = dynamic_.update(frame, RenderSettings::frameTimeTarget(),
                                  RenderSettings::minRenderScale(), RenderSettings::renderScale());
  } else {
    worldScale_ = RenderSettings::renderScale();
    dynamic_.reset(worldScale_);
  }
  lastRenderStart_ = renderStart_;
  // onPresent sets this only when it sleeps, so without the reset an old wait would be subtracted
  // from a later frame that had none.
  lastWait_ = 0;
  int w = 0, h = 0;
  window_->drawableSize(w, h);
  renderer_->renderFrame(w, h, worldScale_);
}

void RenderModule::onGuiBegin() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // GUI coordinates are drawable pixels, as the screen size is.
  int w = 0, h = 0;
  window_->drawableSize(w, h);
  ImGuiIO& io = ImGui::GetIO();
  // Set between the two NewFrame calls on purpose: the SDL backend has just stored the size in
  // screen points with its own scale, and ImGui::NewFrame reads these values.
  io.DisplaySize = ImVec2(float(w), float(h));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  ImGui::NewFrame();
  imguiFrame_ = true;
  if (Gui::backend() != gui_.get()) Gui::setBackend(gui_.get());
}

void RenderModule::onGui() {}

void RenderModule::onPresent() {
  int w = 0, h = 0;
  window_->drawableSize(w, h);
  if (imguiFrame_) {
    ImGui::Render();
    imguiFrame_ = false;
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }
  // Taken after the GUI is drawn, so it is in the picture, and before the swap, after which the
  // back buffer's contents are undefined.
  if (!screenshotPath_.empty() && Time::unscaledTime() >= screenshotAt_) {
    // The request is cleared before the callback runs, so the callback may ask for another
    // screenshot and this one is not repeated next frame.
    std::string path = std::move(screenshotPath_);
    screenshotPath_.clear();
    bool ok = Screenshot::savePng(path, w, h, Screenshot::readFramebuffer(w, h));
    if (ok) log::info("Screenshot written: " + path);
    if (auto done = std::move(screenshotDone_)) done(ok);
  }
  window_->swap();
  double end = monotonicSeconds();
  lastWork_ = renderStart_ > 0 ? end - renderStart_ : 0;
  // Pace to the target frame rate, unless the display's refresh paces the swaps.
  int target = Time::targetFrameRate();
  if (target > 0 && !window_->vsync()) {
    double period = 1.0 / target;
    // The schedule advances by whole periods, so small delays do not add up. At 50 frames per
    // second with nextPresent_ at 1.000 s, a swap ending at 1.010 moves it to 1.020 and waits
    // about 10 ms. A swap ending at 1.030 is more than one period late, so the schedule restarts
    // there instead of rushing frames to catch up.
    if (nextPresent_ <= 0 || end - nextPresent_ > period) nextPresent_ = end;
    nextPresent_ += period;
    double wait = nextPresent_ - monotonicSeconds();
    if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      // Measured from the end of the swap after waking, so any oversleep counts as waiting and not
      // as work.
      lastWait_ = monotonicSeconds() - end;
    }
  }
}

}  // namespace engine
