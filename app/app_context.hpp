#pragma once
// What every command shares: the global options and the services they switch on (data
// directory, preference store, analytics file, log file, random seed).
#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmorine::app {

struct GlobalOptions {
  std::string dataDir;    // empty: the default data directory
  std::string assetsDir;  // empty: found next to the executable or in the source tree
  std::optional<std::uint64_t> seed;
};

GlobalOptions& globalOptions();
// Adds --data-dir, --assets and --seed to a command (every command honours them).
void addGlobalOptions(CLI::App& command);

// Whether a command can do its work without a preference store on disk.
enum class StoreUse {
  Required,  // an unusable data directory stops the command (DataDirError)
  Optional,  // ... prints one warning and the run keeps its progress in memory
};

// Applies the paths and the seed, opens the preference store, the analytics file and the log
// file in the data directory (once; later calls do nothing). With `quiet`, log lines go to the
// file only (for commands whose stdout is data); the one line about an unusable data directory
// always reaches stderr.
void startServices(bool quiet = false, StoreUse store = StoreUse::Required);
// Commits what is still queued for the store, and closes what startServices opened.
void stopServices();

// Thrown by commands for a bad value: main prints the message on one line and exits 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velmorine::app
