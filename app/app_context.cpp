#include "app_context.hpp"

#include <stdexcept>

#include "engine/platform/analytics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/platform/random.hpp"

namespace velmorine::app {

GlobalOptions& globalOptions() {
  static GlobalOptions options;
  return options;
}

void addGlobalOptions(CLI::App& command) {
  auto& o = globalOptions();
  command.add_option("--data-dir", o.dataDir,
                     "Directory for prefs.db, events.ndjson and velmorine.log");
  command.add_option("--assets", o.assetsDir, "Directory holding the game's assets");
  command.add_option("--seed", o.seed,
                     "Seed of the random source (runs are repeatable for a seed)");
}

void startServices(bool quiet) {
  static bool started = false;
  if (started) return;
  auto& o = globalOptions();
  engine::log::setQuiet(quiet);
  if (!o.dataDir.empty()) engine::DataPaths::setDataDir(o.dataDir);
  if (!o.assetsDir.empty()) engine::DataPaths::setAssetsDir(o.assetsDir);
  if (o.seed) engine::Random::seed(*o.seed);
  if (!engine::DataPaths::ensureDataDir())
    throw std::runtime_error("cannot use the data directory " +
                             engine::DataPaths::dataDir().string());
  const auto& dir = engine::DataPaths::dataDir();
  engine::log::setFile(dir / "velmorine.log");
  auto store = engine::SqlitePreferenceStore::open(dir / "prefs.db");
  if (!store) throw std::runtime_error("cannot open the preference store in " + dir.string());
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
