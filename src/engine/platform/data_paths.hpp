#pragma once
// Where the game keeps user data and finds its assets, and the settings that are not player
// choices (server address, ad application key, ...).
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace engine {

class DataPaths {
 public:
  // $XDG_DATA_HOME/velmorine, else ~/.local/share/velmorine.
  static std::filesystem::path defaultDataDir();
  // Assets next to the executable, then in the source tree the build came from.
  static std::filesystem::path defaultAssetsDir();

  static void setDataDir(const std::filesystem::path& dir);
  static void setAssetsDir(const std::filesystem::path& dir);
  static const std::filesystem::path& dataDir();
  static const std::filesystem::path& assetsDir();
  // Creates the data directory if needed; false, with the reason in `problem`, when it cannot be
  // created or is not a directory.
  static bool ensureDataDir(std::string* problem = nullptr);
};

// Settings resolve in this order: a value set on the command line, the environment variable
// VELMORINE_<NAME> (upper case, dots as underscores), settings.json in the data directory,
// then the caller's default.
class Settings {
 public:
  static void setOverride(const std::string& name, const std::string& value);
  static void clearOverrides();
  static std::string get(const std::string& name, const std::string& defaultValue);
  // Re-reads settings.json (called after the data directory is chosen). A file that cannot be
  // read or is not a JSON object is ignored with one logged warning.
  static void reloadFile();
};

}  // namespace engine
