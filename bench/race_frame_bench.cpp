// Frame time of a real race in a window: Lamborghini's first mission in the city, driven by the
// autopilot, at 1280x720, every engine frame measured (physics, game logic, rendering, GUI,
// present), unpaced. Needs an X display; under Xvfb Mesa renders in software:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24"
//   build/default/bench/race_frame_bench
// Prints p50, p95 and the worst frame after the first, and the first frame, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/host/platform_run.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/quality_manager.hpp"

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  velmorine::registerGameComponents();
  engine::Engine& eng = engine::Engine::instance();
  eng.setHeadless(false);
  engine::PlatformOptions options;
  options.window = true;
  auto platform = engine::PlatformRun::start(options);
  if (!platform) {
    std::fprintf(stderr, "race_frame_bench: no window (run it under xvfb-run)\n");
    return 1;
  }
  engine::Physics::install();
  // The render settings the game applies on a fresh install (its first scene reports HIGH).
  velmorine::QualityManager::setQualitySettings(velmorine::QualityManager::QualityMode::HIGH);
  velmorine::Registry::setSelectedVehicle("Lamborghini");
  velmorine::Levels::instance().setGroup("Lamborghini");
  velmorine::GameManager& game = velmorine::GameManager::instance();
  game.gameType = velmorine::GameManager::GameType::NONE;
  game.setCurrentLevel(0);
  std::string error;
  auto driver = velmorine::makeDriver("autopilot", error);
  auto loadStart = std::chrono::steady_clock::now();
  engine::SceneManager::loadScene(game.getCurrentLevel().scene);
  double loadMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart)
          .count();
  eng.addModule(driver.get());
  driver->begin();

  std::vector<double> ms;
  for (int i = 0; i < frames && !eng.quitRequested(); ++i) {
    engine::Time::setTargetFrameRate(-1);  // the race asks for 47; measure unpaced
    auto t0 = std::chrono::steady_clock::now();
    eng.runFrame();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  driver->end();
  eng.removeModule(driver.get());
  if (ms.size() < 2) return 1;
  double first = ms.front();
  std::vector<double> rest(ms.begin() + 1, ms.end());
  std::sort(rest.begin(), rest.end());
  auto pct = [&](double p) {
    return rest[std::min(rest.size() - 1, static_cast<std::size_t>(p * rest.size()))];
  };
  long over100 = std::count_if(rest.begin(), rest.end(), [](double v) { return v > 100; });
  std::printf(
      "scene load %.1f ms; first frame %.1f ms; frames %zu: p50 %.2f ms, p95 %.2f ms, max %.2f ms, "
      "over 100 ms: %ld; race %s\n",
      loadMs, first, rest.size(), pct(0.5), pct(0.95), rest.back(), over100,
      game.isGameFinished ? (game.isWin ? "won" : "lost") : "running");
  eng.reset();
  return 0;
}
