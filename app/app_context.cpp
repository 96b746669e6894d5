/*
 * Holds the one set of global options that commands parse into, and turns it into running
 * services: paths and seed first, then the preference store, and with a usable store the log and
 * analytics files. Parsing has to fill the options before startServices runs, since a completed
 * start is not repeated. stopServices ends the run by closing the analytics file and replacing the
 * installed store with null.
 */
#include "app_context.hpp"

#include <cstdio>

#include "engine/platform/analytics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/platform/random.hpp"
#include "number_checks.hpp"

namespace velmorine::app {

GlobalOptions& globalOptions() {
  // CLI11 keeps references to these fields, so they have to outlive the parse; a function-local
  // static does.
  static GlobalOptions options;
  return options;
}

void addGlobalOptions(CLI::App& command) {
  auto& o = globalOptions();
  command.add_option("--data-dir", o.dataDir,
                     "Directory for prefs.db, events.ndjson and velmorine.log");
  command.add_option("--assets", o.assetsDir, "Directory holding the game's assets");
  command
      .add_option("--seed", o.seed, "Seed of the random source (runs are repeatable for a seed)")
      ->check(wholeNumber(0, UINT64_MAX));
}

void startServices(bool quiet, StoreUse use) {
  // Set only where a start completes. After a throw it stays false, so another call tries again.
  static bool started = false;
  if (started) return;
  auto& o = globalOptions();
  engine::log::setQuiet(quiet);
  if (!o.dataDir.empty()) engine::DataPaths::setDataDir(o.dataDir);
  if (!o.assetsDir.empty()) engine::DataPaths::setAssetsDir(o.assetsDir);
  // Tests for presence, not value, so --seed 0 seeds too.
  if (o.seed) engine::Random::seed(*o.seed);
  const auto& dir = engine::DataPaths::dataDir();

  std::string problem;
  std::unique_ptr<engine::SqlitePreferenceStore> store;
  // If either step fails, store stays null and the one branch below handles both cases.
  if (engine::DataPaths::ensureDataDir(&problem))
    store = engine::SqlitePreferenceStore::open(dir / "prefs.db", &problem);
  if (!store) {
    const std::string line = "cannot use the data directory " + dir.string() + ": " + problem;
    if (use == StoreUse::Required) throw std::runtime_error(line);
    // The game goes on; nothing of this run reaches the disk.
    std::fprintf(stderr, "velmorine: warning: %s; progress and settings are kept in memory only\n",
                 line.c_str());
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    engine::Settings::reloadFile();
    started = true;
    return;
  }
  if (!engine::log::setFile(dir / "velmorine.log"))
    engine::log::warning("cannot append to " + (dir / "velmorine.log").string());
  engine::Preferences::install(std::move(store));
  engine::Analytics::openFile(dir / "events.ndjson");
  engine::Settings::reloadFile();
  started = true;
}

void stopServices() {
  engine::Analytics::closeFile();
  engine::Preferences::install(nullptr);
}

}  // namespace velmorine::app
