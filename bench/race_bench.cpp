// Whole headless races, start to result, driven by the autopilot: the Saleen's laps of the
// desert, the Lamborghini's robot race in the mountains and the Acura's checkpoint chain in the
// city. Reports how many seconds of race run per second of wall time on the calling thread
// ("speedup"), then the slowest race beside the floor (real time) and the target of 100x.
//   taskset -c 13 build/ci/bench/race_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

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

constexpr double kTarget = 100;  // race seconds per wall second a headless race must keep

// The speed-up of each race run, by car and level.
std::map<std::string, double>& speedups() {
  static std::map<std::string, double> all;
  return all;
}

// Runs its body once per process, however many benchmarks call it, so components are registered
// and the input module added a single time.
void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::log::setQuiet(true);
  velmorine::registerGameComponents();
  // Static because the engine is given its address and goes on using it after setUp returns.
  static engine::InputModule input;
  engine::Engine::instance().addModule(&input);
}

velmorine::RaceRun race(const char* car, int level) {
  engine::Engine::instance().reset();
  engine::Engine::instance().setHeadless(true);
  engine::Input::reset();
  engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
  engine::Analytics::clearCaptured();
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
  const double speedup = wall > 0 ? game / wall : 0;
  state.counters["speedup"] = benchmark::Counter(speedup);
  speedups()[std::string(car) + " " + std::to_string(level)] = speedup;
}

// Levels count from 0, so 1 is the second mission.
void BM_LapRaceDesert(benchmark::State& state) { runBench(state, "Saleen", 1); }
void BM_RobotRaceMountains(benchmark::State& state) { runBench(state, "Lamborghini", 2); }
void BM_CheckpointsCity(benchmark::State& state) { runBench(state, "Acura", 0); }

}  // namespace

BENCHMARK(BM_LapRaceDesert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RobotRaceMountains)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckpointsCity)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (speedups().empty()) return 0;  // a filtered run
  const auto slowest =
      std::min_element(speedups().begin(), speedups().end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  double load[3] = {};
  getloadavg(load, 3);
  std::printf(
      "slowest race %.0fx real time (%s), floor 1x real time, ratio %.0fx, target >= %.0fx: %s "
      "(load average %.2f)\n",
      slowest->second, slowest->first.c_str(), slowest->second, kTarget,
      slowest->second >= kTarget ? "pass" : "MISS", load[0]);
  return 0;
}
