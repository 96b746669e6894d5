#pragma once
// Runs real missions headless: every component the race scenes use is registered, each run
// starts from a fresh program state (preferences, catalogue, game manager, engine).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/driving/input/input_manager.hpp"
#include "velmorine/driving/session/race_runner.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine::testing {

inline void registerSceneComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  registerGameComponents();
  // The platform's input pass (the runner leaves platform modules to its caller).
  static engine::InputModule input;
  engine::Engine::instance().addModule(&input);
}

// Where the replays of these races go: a directory of this test process, removed at its exit,
// never the user's data directory (a best run left there would be another test's ghost).
inline void useScratchDataDir() {
  struct Scratch {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmorine-missions-" + std::to_string(getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Scratch scratch;
  engine::DataPaths::setDataDir(scratch.dir);
}

// One race from a fresh start (on an empty in-memory store unless `store` is given).
inline RaceRun runMission(RaceOptions options,
                          std::unique_ptr<engine::PreferenceStore> store = nullptr) {
  registerSceneComponents();
  useScratchDataDir();
  engine::log::setQuiet(std::getenv("VELMORINE_PROBE_VERBOSE") == nullptr);
  engine::Engine::instance().reset();
  engine::Engine::instance().setHeadless(true);
  engine::Input::reset();
  engine::Preferences::install(store ? std::move(store)
                                     : std::make_unique<engine::MemoryPreferenceStore>());
  engine::Analytics::clearCaptured();
  restartCatalogue();
  RaceRun run = runRace(options);
  engine::Engine::instance().reset();
  return run;
}

inline RaceRun runMission(const std::string& car, int level, const std::string& driver,
                          std::uint64_t seed = 7, double maxSeconds = 900,
                          std::unique_ptr<engine::PreferenceStore> store = nullptr) {
  RaceOptions options;
  options.car = car;
  options.level = level;
  options.driver = driver;
  options.seed = seed;
  options.maxSeconds = maxSeconds;
  return runMission(options, std::move(store));
}

}  // namespace velmorine::testing
