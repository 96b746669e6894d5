// Frame time of a window run: the demo scene (ground, road, car, boxes, text, rain, display-layer
// quad, GUI) at 1280x720, one full engine frame per iteration, unpaced. Needs an X display
// (under Xvfb Mesa's llvmpipe renders in software):
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -s "-screen 0 1280x720x24"
//   build/.../bench/render_bench
// Reports p50, p95 and the worst frame in milliseconds (the first frames, which upload meshes and
// compile shaders, are measured separately as "first_frame_ms").
//
// With --screenshot FILE [--at SECONDS] it instead shows the demo scene in a window and saves the
// frame as a PNG at that time (default 1 s), for looking at what the renderer draws.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/gui/gui.hpp"
#include "engine/gui/gui_module.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/input/input_module.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/demo_scene.hpp"
#include "engine/render/gl_renderer.hpp"
#include "engine/render/render_module.hpp"
#include "engine/render/render_settings.hpp"

namespace {

using namespace engine;

double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
         (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e-3;
}

// A frame-rate box and a few labels, like the race display's GUI pass.
class HudProbe : public Component {
 public:
  void onGui() override {
    Gui::box({1280 * 0.5f - 40, 720 - 20, 180, 20}, "FPS: 47.00");
    for (int i = 0; i < 8; ++i) Gui::label({20.0f + 90 * float(i), 20, 100, 20}, "label", "label");
    // A dial with its needle turned about the dial centre, as the speed gauge draws it.
    const Texture* dial = Texture::load("gauge_dial1");
    const Texture* needle = Texture::load("gauge_needle1");
    if (!dial || !needle) return;
    Rect d{1280 - 220, 720 - 220, 200, 200};
    Vec2 pivot{d.x + 100, d.y + 100};
    Gui::drawTexture(d, dial);
    Mat3 saved = Gui::matrix();
    Gui::rotateAroundPivot(-45, pivot);  // up and to the right
    Gui::drawTexture({pivot.x, pivot.y - 6, 80, 12}, needle);
    Gui::setMatrix(saved);
  }
};

void frames(benchmark::State& state, bool shadows, int samples, bool empty = false) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  Engine::instance().reset();
  Engine::instance().setHeadless(false);
  WindowOptions options;
  options.width = 1280;
  options.height = 720;
  auto render = RenderModule::create(options);
  if (!render) {
    state.SkipWithError("no window");
    return;
  }
  RenderSettings::setShadows(shadows);
  RenderSettings::setAntiAliasing(samples);
  InputModule input;
  GuiModule gui;
  Engine::instance().addModule(&input);
  Engine::instance().addModule(render.get());
  Engine::instance().addModule(&gui);
  Time::setTargetFrameRate(-1);
  if (empty) {
    // Only a camera: the cost of clearing, the sky, the GUI pass and presenting.
    GameObject* cam = GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
  } else {
    buildRenderDemoScene({true, 120});
  }
  GameObject::create("Hud")->addComponent<HudProbe>();

  using clock = std::chrono::steady_clock;
  // What a scene load does: compile the scene's shader variants, upload meshes and textures.
  auto tp = clock::now();
  render->renderer().prepare();
  state.counters["prepare_ms"] =
      std::chrono::duration<double, std::milli>(clock::now() - tp).count();
  auto t0 = clock::now();
  Engine::instance().runFrame();
  double first = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
  for (int i = 0; i < 5; ++i) Engine::instance().runFrame();  // rain fills, caches settle

  std::vector<double> ms;
  double cpu0 = processCpuMs();
  for (auto _ : state) {
    auto a = clock::now();
    Engine::instance().runFrame();
    ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - a).count());
  }
  // CPU time of the whole process (main thread plus the software rasteriser's threads) per frame:
  // steadier than wall time on a busy machine.
  state.counters["cpu_ms_per_frame"] = ms.empty() ? 0 : (processCpuMs() - cpu0) / double(ms.size());
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(p * double(ms.size())))];
  };
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p95_ms"] = pct(0.95);
  state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
  state.counters["first_frame_ms"] = first;
  state.counters["draw_calls"] = render->renderer().lastStats().drawCalls;
  state.counters["triangles"] = render->renderer().lastStats().triangles;

  Engine::instance().removeModule(&gui);
  Engine::instance().removeModule(render.get());
  Engine::instance().removeModule(&input);
  Engine::instance().reset();
  RenderSettings::reset();
}

void BM_Frame720p(benchmark::State& state) { frames(state, true, 0); }
void BM_Frame720pNoShadows(benchmark::State& state) { frames(state, false, 0); }
void BM_Frame720pMsaa4(benchmark::State& state) { frames(state, true, 4); }
void BM_FrameEmpty720p(benchmark::State& state) { frames(state, false, 0, true); }

BENCHMARK(BM_Frame720p)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame720pNoShadows)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame720pMsaa4)->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEmpty720p)->Iterations(300)->Unit(benchmark::kMillisecond);

int screenshotRun(const std::string& path, float at) {
  registerPlatformComponents();
  PlatformOptions o;
  o.window = true;
  o.screenshotPath = path;
  o.screenshotAt = at;
  auto run = PlatformRun::start(o);
  if (!run) return 1;
  Time::setTargetFrameRate(47);
  buildRenderDemoScene();
  GameObject::create("Hud")->addComponent<HudProbe>();
  Engine::instance().runUntil([] { return Engine::instance().quitRequested(); }, 47 * 120);
  bool ok = run->screenshotWritten();
  run.reset();
  Engine::instance().reset();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--screenshot" && i + 1 < argc) {
      float at = 1;
      for (int j = 1; j + 1 < argc; ++j)
        if (std::string(argv[j]) == "--at") at = std::strtof(argv[j + 1], nullptr);
      return screenshotRun(argv[i + 1], at);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
