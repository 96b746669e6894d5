// Frame time of a real race in a window, beside the floor of an empty frame measured in the same
// run and the same window: Lamborghini's first mission in the city, driven by the autopilot, at
// 1280x720, every engine frame measured (physics, game logic, rendering, GUI, present), unpaced
// and without vsync. Needs an X display; under Xvfb Mesa renders in software:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24"
//     build/ci/bench/race_frame_bench [FRAMES] [SHOT-PREFIX]
// With SHOT-PREFIX each race also saves its middle frame as SHOT-PREFIX-auto.png and
// SHOT-PREFIX-high.png, to see that a faster frame still looks right.
// One run measures, in this order: empty frames (a camera and the sky, the GUI pass, present);
// the race at the quality the game picks by itself (its menu measures the frame rate for 3 s and
// chooses, as on a first start); the race at HIGH with render scale 1 and no dynamic resolution;
// empty frames again; and how smoothly the car moves on screen at a frame rate that is not a
// multiple of the physics rate. For each race it prints p50, p95 and the worst frame after the
// first, the frames over 100 ms, the mean world scale, and p95 as a multiple of the empty frame's
// p95; it ends with one line per target: the figure, its floor, the ratio and the target.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/render_poses.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_module.hpp"
#include "engine/render/render_settings.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/quality_manager.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Summary {
  double first = 0, p50 = 0, p95 = 0, max = 0, meanScale = 1, meanRenderMs = 0, cpuMsPerFrame = 0;
  long over100 = 0;
  std::size_t frames = 0;
};

Summary summarise(std::vector<double> ms, double scaleSum) {
  Summary s;
  if (ms.size() < 2) return s;
  s.first = ms.front();
  s.meanScale = scaleSum / double(ms.size());
  std::vector<double> rest(ms.begin() + 1, ms.end());
  std::sort(rest.begin(), rest.end());
  auto pct = [&](double p) {
    return rest[std::min(rest.size() - 1, static_cast<std::size_t>(p * double(rest.size())))];
  };
  s.frames = rest.size();
  s.p50 = pct(0.5);
  s.p95 = pct(0.95);
  s.max = rest.back();
  s.over100 = std::count_if(rest.begin(), rest.end(), [](double v) { return v > 100; });
  return s;
}

// CPU time of the whole process (the main thread and the software rasteriser's threads): steadier
// than wall time on a busy machine.
double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
         (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e-3;
}

engine::Engine& eng() { return engine::Engine::instance(); }

// Frames of a camera and the sky only, appended to `ms`.
void emptyFrames(int count, std::vector<double>& ms) {
  eng().reset();
  engine::GameObject* cam = engine::GameObject::create("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<engine::Camera>();
  for (int i = 0; i < 5; ++i) eng().runFrame();
  for (int i = 0; i < count; ++i) {
    engine::Time::setTargetFrameRate(-1);
    auto t0 = Clock::now();
    eng().runFrame();
    ms.push_back(msSince(t0));
  }
  eng().reset();
}

// The menu measures the frame rate and picks the quality mode, as on a first start.
velmorine::QualityManager::QualityMode automaticQuality() {
  engine::SceneManager::loadScene("menu");
  auto t0 = Clock::now();
  while (msSince(t0) < 3600 && !eng().quitRequested()) eng().runFrame();
  eng().reset();
  return velmorine::QualityManager::currentMode();
}

Summary race(int frames, engine::RenderModule& render, std::string& outcome,
             const std::string& shot) {
  velmorine::Registry::setSelectedVehicle("Lamborghini");
  velmorine::Levels::instance().setGroup("Lamborghini");
  velmorine::GameManager& game = velmorine::GameManager::instance();
  game.gameType = velmorine::GameManager::GameType::NONE;
  game.setCurrentLevel(0);
  std::string error;
  auto driver = velmorine::makeDriver("autopilot", error);
  engine::SceneManager::loadScene(game.getCurrentLevel().scene);
  eng().addModule(driver.get());
  driver->begin();
  std::vector<double> ms;
  double scaleSum = 0, renderMs = 0, cpu0 = processCpuMs();
  for (int i = 0; i < frames && !eng().quitRequested(); ++i) {
    if (i == frames / 2 && !shot.empty()) render.requestScreenshot(shot, 0);
    engine::Time::setTargetFrameRate(-1);  // the race asks for 47; measure unpaced
    auto t0 = Clock::now();
    eng().runFrame();
    ms.push_back(msSince(t0));
    scaleSum += render.worldScale();
    renderMs += render.lastFrameWorkSeconds() * 1e3;
  }
  driver->end();
  eng().removeModule(driver.get());
  outcome = game.session().isGameFinished ? (game.session().isWin ? "won" : "lost") : "running";
  eng().reset();
  Summary s = summarise(ms, scaleSum);
  s.meanRenderMs = renderMs / double(std::max<std::size_t>(1, ms.size()));
  s.cpuMsPerFrame = (processCpuMs() - cpu0) / double(std::max<std::size_t>(1, ms.size()));
  return s;
}

// Frame-to-frame steps of the player's car over a race at the virtual clock's 47 frames a second
// (not a multiple of the 50 physics steps a second): the largest step as a multiple of the mean
// step of the frames around it (five each side), for the pose drawn and for the stepped pose the
// physics left in the transform.
struct Smoothness {
  double drawn = 0, stepped = 0;
  std::size_t frames = 0;
};

double worstJump(const std::vector<engine::Vec3>& path) {
  std::vector<double> step;
  for (std::size_t i = 1; i < path.size(); ++i) step.push_back((path[i] - path[i - 1]).length());
  double worst = 0;
  constexpr std::size_t kAround = 5;
  for (std::size_t i = kAround; i + kAround < step.size(); ++i) {
    double sum = 0;
    for (std::size_t k = i - kAround; k <= i + kAround; ++k) sum += step[k];
    double mean = sum / double(2 * kAround + 1);
    if (mean > 0.005) worst = std::max(worst, step[i] / mean);  // moving: over 5 mm a frame
  }
  return worst;
}

Smoothness smoothness(int frames) {
  velmorine::Registry::setSelectedVehicle("Lamborghini");
  velmorine::Levels::instance().setGroup("Lamborghini");
  velmorine::GameManager& game = velmorine::GameManager::instance();
  game.gameType = velmorine::GameManager::GameType::NONE;
  game.setCurrentLevel(0);
  std::string error;
  auto driver = velmorine::makeDriver("autopilot", error);
  eng().setClock(engine::Engine::Clock::Virtual);
  engine::SceneManager::loadScene(game.getCurrentLevel().scene);
  eng().addModule(driver.get());
  driver->begin();
  std::vector<engine::Vec3> drawn, stepped;
  for (int i = 0; i < frames && !eng().quitRequested(); ++i) {
    engine::Time::setTargetFrameRate(-1);
    eng().runFrame();
    engine::GameObject* player = engine::GameObject::findWithTag("Player");
    if (!player) continue;
    engine::Transform& car = player->transform().root();
    drawn.push_back(engine::RenderPoses::pose(car).position);
    stepped.push_back(car.position());
  }
  driver->end();
  eng().removeModule(driver.get());
  eng().reset();
  eng().setClock(engine::Engine::Clock::Real);
  return {worstJump(drawn), worstJump(stepped), drawn.size()};
}

void verdict(const char* what, double figure, double floor, const char* unit, double target) {
  const double ratio = floor > 0 ? figure / floor : 0;
  std::printf("%s %.2f%s, floor %.2f%s, ratio %.2fx, target <= %.1fx: %s\n", what, figure, unit,
              floor, unit, ratio, target, ratio <= target ? "pass" : "MISS");
}

void print(const char* label, const Summary& s, double emptyP95, const std::string& outcome) {
  std::printf(
      "%s: first frame %.1f ms; frames %zu: p50 %.2f ms, p95 %.2f ms, empty-frame p95 %.2f ms "
      "(%.2fx); max %.2f ms, over 100 ms: %ld; mean world scale %.2f; drawing and presenting "
      "%.2f ms a frame on average; CPU %.2f ms a frame; race %s\n",
      label, s.first, s.frames, s.p50, s.p95, emptyP95, emptyP95 > 0 ? s.p95 / emptyP95 : 0, s.max,
      s.over100, s.meanScale, s.meanRenderMs, s.cpuMsPerFrame, outcome.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  const std::string shots = argc > 2 ? argv[2] : "";
  auto shot = [&](const char* which) {
    return shots.empty() ? shots : shots + "-" + which + ".png";
  };
  if (frames < 2) {
    std::fprintf(stderr, "race_frame_bench: FRAMES must be 2 or more\n");
    return 2;
  }
  velmorine::registerGameComponents();
  eng().setHeadless(false);
  engine::PlatformOptions options;
  options.window = true;
  options.windowOptions.vsync = false;
  auto platform = engine::PlatformRun::start(options);
  if (!platform) {
    std::fprintf(stderr, "race_frame_bench: no window (run it under xvfb-run)\n");
    return 1;
  }
  engine::Physics::install();
  engine::RenderModule& render = *platform->render();

  std::vector<double> empty;
  emptyFrames(frames / 4, empty);

  using velmorine::QualityManager;
  QualityManager::QualityMode mode = automaticQuality();
  QualityManager::setQualitySettings(mode);
  std::string autoOutcome;
  Summary automatic = race(frames, render, autoOutcome, shot("auto"));

  QualityManager::setQualitySettings(QualityManager::QualityMode::HIGH);
  engine::RenderSettings::setDynamicResolution(false);
  engine::RenderSettings::setRenderScale(1);
  std::string highOutcome;
  Summary high = race(frames, render, highOutcome, shot("high"));

  Smoothness smooth = smoothness(frames);

  emptyFrames(frames / 4, empty);
  Summary floor = summarise(empty, double(empty.size()));
  std::printf("empty frame: frames %zu: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", floor.frames,
              floor.p50, floor.p95, floor.max);
  std::string label = "automatic quality (" + QualityManager::name(mode) + ")";
  print(label.c_str(), automatic, floor.p95, autoOutcome);
  print("HIGH, render scale 1", high, floor.p95, highOutcome);
  std::printf(
      "pose smoothness at 47 frames a second over %zu frames: largest frame-to-frame jump of the "
      "car %.2fx the mean step around it (the stepped poses: %.2fx)\n",
      smooth.frames, smooth.drawn, smooth.stepped);
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("targets (load average %.2f):\n", load[0]);
  verdict(("automatic quality (" + QualityManager::name(mode) + ") p95").c_str(), automatic.p95,
          floor.p95, " ms", 2);
  verdict("HIGH at render scale 1 p95", high.p95, floor.p95, " ms", 3);
  // The floor of a jump is one mean step: a perfectly even motion.
  verdict("pose smoothness: largest jump", smooth.drawn, 1, "x the mean step", 1.5);
  platform.reset();
  return 0;
}
