/*
 * Resolves the data and assets directories and looks up text settings by name. Each directory is
 * worked out on first request and then kept, unless a setter has chosen it. Settings come from
 * overrides, environment variables and settings.json in the data directory, which is read on the
 * first lookup that gets as far as the file. Choosing another data directory marks the file as
 * unread, so the next such lookup reads the new one.
 */
#include "engine/platform/data_paths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/platform/file_reader.hpp"
#include "engine/platform/log.hpp"

#ifndef VELMORINE_SOURCE_ASSETS
#define VELMORINE_SOURCE_ASSETS ""
#endif

namespace engine {
namespace {

constexpr std::size_t kMaxSettingsBytes = 1 << 20;

struct PathState {
  std::filesystem::path dataDir;
  std::filesystem::path assetsDir;
};

PathState& paths() {
  static PathState s;
  return s;
}

struct SettingsState {
  std::map<std::string, std::string> overrides;
  std::map<std::string, std::string> file;
  bool fileLoaded = false;
};

SettingsState& settings() {
  static SettingsState s;
  return s;
}

std::filesystem::path executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : exe.parent_path();
}

}  // namespace

std::filesystem::path DataPaths::defaultDataDir() {
  // An empty variable is treated as unset; otherwise the path would become relative to the working
  // directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "velmorine";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/velmorine";
  return std::filesystem::current_path() / ".velmorine";
}

std::filesystem::path DataPaths::defaultAssetsDir() {
  auto exe = executableDir();
  // A candidate counts only if it holds a scenes directory; normalising turns
  // /usr/bin/../share/velmorine/assets into /usr/share/velmorine/assets.
  for (const auto& candidate : {exe / "assets", exe / "../share/velmorine/assets"}) {
    if (std::filesystem::is_directory(candidate / "scenes")) return candidate.lexically_normal();
  }
  std::filesystem::path source = VELMORINE_SOURCE_ASSETS;
  if (!source.empty() && std::filesystem::is_directory(source)) return source;
  // Nothing was found, so the caller still gets a path, but one that may not exist.
  return exe / "assets";
}

void DataPaths::setDataDir(const std::filesystem::path& dir) {
  paths().dataDir = dir;
  settings().fileLoaded = false;
}
void DataPaths::setAssetsDir(const std::filesystem::path& dir) { paths().assetsDir = dir; }

const std::filesystem::path& DataPaths::dataDir() {
  if (paths().dataDir.empty()) paths().dataDir = defaultDataDir();
  return paths().dataDir;
}

const std::filesystem::path& DataPaths::assetsDir() {
  if (paths().assetsDir.empty()) paths().assetsDir = defaultAssetsDir();
  return paths().assetsDir;
}

bool DataPaths::ensureDataDir(std::string* problem) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir(), ec);
  if (!ec && !std::filesystem::is_directory(dataDir(), ec)) {
    if (problem) *problem = "not a directory";
    return false;
  }
  if (ec) {
    if (problem) *problem = ec.message();
    return false;
  }
  return true;
}

void Settings::setOverride(const std::string& name, const std::string& value) {
  settings().overrides[name] = value;
}

void Settings::clearOverrides() { settings().overrides.clear(); }

void Settings::reloadFile() {
  SettingsState& s = settings();
  s.file.clear();
  // Set before the early returns, so a missing or bad file is not read again on every lookup.
  s.fileLoaded = true;
  auto file = DataPaths::dataDir() / "settings.json";
  std::error_code ec;
  // symlink_status does not follow links: a missing file is passed over silently, while a dangling
  // link goes on to the read and its warning.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
  std::string problem;
  auto text = readFileLimited(file, kMaxSettingsBytes, problem);
  if (!text) {
    log::warning(file.string() + ": " + problem + "; its settings are ignored");
    return;
  }
  // With exceptions off, malformed text gives a discarded value, which the is_object() test
  // rejects too.
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object()) {
    log::warning(file.string() + ": not a JSON object; its settings are ignored");
    return;
  }
  for (auto& [key, value] : doc.items()) {
    // Values are stored as text, so the number 1.5 becomes "1.5" and true becomes "true".
    if (value.is_string())
      s.file[key] = value.get<std::string>();
    else if (value.is_number() || value.is_boolean())
      s.file[key] = value.dump();
    else
      log::warning(file.string() + ": setting \"" + key + "\" is not a text or number; ignored");
  }
}

// The name server.port is looked up as VELMORINE_SERVER_PORT. An empty variable counts as unset,
// but an empty override is returned as it is.
std::string Settings::get(const std::string& name, const std::string& defaultValue) {
  SettingsState& s = settings();
  if (auto it = s.overrides.find(name); it != s.overrides.end()) return it->second;
  std::string env = "VELMORINE_";
  for (char c : name)
    env += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const char* v = std::getenv(env.c_str()); v && *v) return v;
  if (!s.fileLoaded) reloadFile();
  if (auto it = s.file.find(name); it != s.file.end()) return it->second;
  return defaultValue;
}

}  // namespace engine
