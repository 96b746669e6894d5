// What a replay costs: its size per minute of driving, and how fast a run is checked by playing
// it back (the work a server does for a submitted run), on one core.
//   build/ci/bench/replay_bench [--cpu C] [--repeat N]
// For one mission of each kind the autopilot drives a headless race, which is recorded; the
// replay is encoded, decoded and played back exactly N times (default 3, the fastest counts).
// Each line prints the replay's bytes, its kB per minute of race time, the playback's speed in
// race seconds per wall second, and beside it as the floor the same race run without playback
// (recording included, as every race is), so the ratio shows what checking adds.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "velmorine/driving/replay/replay_file.hpp"
#include "velmorine/driving/replay/replay_runner.hpp"
#include "velmorine/driving/session/race_runner.hpp"
#include "velmorine/game/register_game.hpp"

namespace {

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  int cpu = 0, repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--cpu")) cpu = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0)
    std::fprintf(stderr, "cannot pin to cpu %d\n", cpu);

  velmorine::registerGameComponents();
  engine::registerVehicleComponents();
  engine::PlatformOptions platform;
  auto run = engine::PlatformRun::start(platform);

  struct Mission {
    const char* kind;
    const char* car;
    int level;
  };
  const Mission missions[] = {{"checkpoints", "Saleen", 0},
                              {"lap", "Chevrolet", 4},
                              {"racing", "Lamborghini", 5},
                              {"jump", "Audi", 3}};
  std::printf("%-12s %-12s %8s %9s %10s %12s %12s %7s\n", "kind", "mission", "race s", "bytes",
              "kB/min", "check x", "race x", "ratio");
  double bytesAll = 0, minutesAll = 0;
  for (const Mission& m : missions) {
    velmorine::RaceOptions options;
    options.car = m.car;
    options.level = m.level;
    options.driver = "autopilot";
    options.seed = 1;
    double raceWall = 1e30;
    velmorine::RaceRun recorded;
    for (int i = 0; i < repeat; ++i) {
      engine::Engine::instance().reset();
      const auto start = std::chrono::steady_clock::now();
      recorded = velmorine::runRace(options);
      raceWall = std::min(raceWall, seconds(start));
    }
    if (!recorded.ok) {
      std::fprintf(stderr, "%s %d: %s\n", m.car, m.level, recorded.error.c_str());
      return 1;
    }
    const std::string bytes = velmorine::encodeReplay(recorded.replay);
    double checkWall = 1e30;
    bool same = true;
    for (int i = 0; i < repeat; ++i) {
      engine::Engine::instance().reset();
      const auto start = std::chrono::steady_clock::now();
      std::string error;
      auto replay = velmorine::decodeReplay(bytes, error);
      velmorine::ReplayRun played = velmorine::playReplay(*replay);
      checkWall = std::min(checkWall, seconds(start));
      same = same && played.ok && played.divergence.empty() &&
             played.summary.toJson() == recorded.summary.toJson();
    }
    const double raceSeconds = recorded.summary.realSeconds;
    const double minutes = raceSeconds / 60;
    bytesAll += static_cast<double>(bytes.size());
    minutesAll += minutes;
    char mission[32];
    std::snprintf(mission, sizeof mission, "%s %d", m.car, m.level);
    std::printf("%-12s %-12s %8.1f %9zu %10.2f %11.0fx %11.0fx %7.2f%s\n", m.kind, mission,
                raceSeconds, bytes.size(), static_cast<double>(bytes.size()) / 1024 / minutes,
                raceSeconds / checkWall, raceSeconds / raceWall, raceWall / checkWall,
                same ? "" : "  (playback differs!)");
  }
  std::printf("all: %.2f kB per minute of driving\n", bytesAll / 1024 / minutesAll);
  return 0;
}
