// Whole headless races, start to result, driven by the autopilot: the Saleen's laps of the
// desert, the Lamborghini's robot race in the mountains and the Acura's checkpoint chain in the
// city. Reports how many seconds of race run per second of wall time on the calling thread
// ("speedup") beside the floor of 100x real time.
//   taskset -c 0 build/.../bench/race_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/session/race_runner.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"

namespace {

constexpr double kFloor = 100;  // race seconds per wall second a headless race must keep

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::log::setQuiet(true);
  velmorine::registerGameComponents();
  static engine::InputModule input;
  engine::Engine::instance().addModule(&input);
}

velmorine::RaceRun race(const char* car, int level) {
  engine::Engine::instance().reset();
  engine::Engine::instance().setHeadless(true);
  engine::Input::reset();
  engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
  engine::Analytics::clearCaptured();
  velmorine::Levels::resetForTests();
  velmorine::PlayerModel::resetForTests();
  velmorine::Registry::resetForTests();
  velmorine::GameSettings::resetForTests();
  velmorine::GameManager::resetForTests();
  velmorine::RaceOptions options;
  options.car = car;
  options.level = level;
  options.driver = "autopilot";
  options.seed = 7;
  options.maxSeconds = 900;
  return velmorine::runRace(options);
}

void runBench(benchmark::State& state, const char* car, int level) {
  setUp();
  double game = 0, wall = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    velmorine::RaceRun run = race(car, level);
    auto t1 = std::chrono::steady_clock::now();
    if (!run.ok || run.summary.result != "win") state.SkipWithError("the race was not won");
    game += run.summary.realSeconds;
    wall += std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["race_s"] = benchmark::Counter(game / double(state.iterations()));
  state.counters["speedup"] = benchmark::Counter(wall > 0 ? game / wall : 0);
  state.counters["floor"] = benchmark::Counter(kFloor);
}

void BM_LapRaceDesert(benchmark::State& state) { runBench(state, "Saleen", 1); }
void BM_RobotRaceMountains(benchmark::State& state) { runBench(state, "Lamborghini", 2); }
void BM_CheckpointsCity(benchmark::State& state) { runBench(state, "Acura", 0); }

}  // namespace

BENCHMARK(BM_LapRaceDesert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RobotRaceMountains)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckpointsCity)->Unit(benchmark::kMillisecond)->Iterations(3);
