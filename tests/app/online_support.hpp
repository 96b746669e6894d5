#pragma once
// Helpers for the end-to-end tests of online races: `velmorine race` processes against a room
// server of the test, a straight online test track in a private assets directory, and readers for
// what each process left behind (its JSON summary, log and analytics file).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/math/vec.hpp"

extern char** environ;

namespace online_e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (checking every 20 ms) until `done` holds or `timeout` passes.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                    const std::function<void()>& meanwhile = {}) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (meanwhile) meanwhile();
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// One `velmorine race` (or other command) process with its own data directory; stdout and
// stderr go to files there.
class RaceProcess {
 public:
  // `velmorine race ARGS --data-dir DIR` (or another command: `command`).
  RaceProcess(fs::path dataDir, std::vector<std::string> args, const std::string& command = "race")
      : dataDir_(std::move(dataDir)) {
    fs::create_directories(dataDir_);
    std::vector<std::string> argv = {VELMORINE_BINARY, command};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--data-dir", dataDir_.string()});
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string out = (dataDir_ / "stdout.txt").string();
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (dataDir_ / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, raw[0], &files, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~RaceProcess() {
    if (running()) kill();
  }
  RaceProcess(const RaceProcess&) = delete;
  RaceProcess& operator=(const RaceProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return !exited_;
  }
  bool waitExit(std::chrono::milliseconds timeout, const std::function<void()>& meanwhile = {}) {
    return waitFor([&] { return !running(); }, timeout, meanwhile);
  }
  // Gone at once, without a word to the server, as a crashed program would be.
  void kill() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      waitExit(5000ms);
    }
  }
  int exitCode() const { return exitCode_; }

  std::string log() const { return readFile(dataDir_ / "velmorine.log"); }
  std::string stdoutText() const { return readFile(dataDir_ / "stdout.txt"); }
  // The analytics names sent so far (the file is written as they happen).
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    std::ifstream in(dataDir_ / "events.ndjson");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object() && j.contains("name") && j["name"].is_string()) names.push_back(j["name"]);
    }
    return names;
  }
  bool sent(const std::string& event) const {
    for (const auto& e : events())
      if (e == event) return true;
    return false;
  }
  int count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events()) n += e == event;
    return n;
  }
  // The JSON summary on the last line of stdout.
  nlohmann::json summary() const {
    std::string text = stdoutText(), last;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) last = line;
    auto j = nlohmann::json::parse(last, nullptr, false);
    return j.is_discarded() ? nlohmann::json::object() : j;
  }
  // The numbers of the first log line starting with `prefix` (after the prefix).
  std::vector<double> numbersAfter(const std::string& prefix) const {
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
      auto at = line.find(prefix);
      if (at == std::string::npos) continue;
      std::vector<double> values;
      const char* p = line.c_str() + at + prefix.size();
      while (*p) {
        char* end = nullptr;
        if ((*p >= '0' && *p <= '9') || (*p == '-' && p[1] >= '0' && p[1] <= '9')) {
          values.push_back(std::strtod(p, &end));
          p = end;
        } else {
          ++p;
        }
      }
      return values;
    }
    return {};
  }

 private:
  fs::path dataDir_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
};

// The start slots of a scene's online race: the objects tagged "StartPosition" under
// "OnlinePositions", in the order the scene lists them (world positions; the objects above them
// are not rotated).
inline std::vector<engine::Vec3> startSlots(const fs::path& sceneFile) {
  std::vector<engine::Vec3> slots;
  std::function<void(const nlohmann::json&, engine::Vec3, bool)> walk =
      [&](const nlohmann::json& o, engine::Vec3 origin, bool inside) {
        const auto p = o.value("position", std::vector<float>{0, 0, 0});
        const engine::Vec3 at = origin + engine::Vec3{p[0], p[1], p[2]};
        if (inside && o.value("tag", "") == "StartPosition") slots.push_back(at);
        const bool nowInside = inside || o.value("name", "") == "OnlinePositions";
        for (const auto& child : o.value("children", nlohmann::json::array()))
          walk(child, at, nowInside);
      };
  const nlohmann::json scene = nlohmann::json::parse(readFile(sceneFile));
  for (const auto& o : scene.value("objects", nlohmann::json::array())) walk(o, {}, false);
  return slots;
}

inline constexpr const char* kStraightLap = "online_straight";

// A private assets directory: the game's own assets plus "scenes/online_straight.json", a
// straight two-lane lap built on the test track's display: both start slots side by side, two
// security points and the finish ahead, and a driving line per lane for the autopilot.
inline fs::path makeOnlineAssets(const fs::path& root) {
  const fs::path assets = root / "assets";
  fs::create_directories(assets / "scenes");
  for (const auto& entry : fs::directory_iterator(VELMORINE_ASSETS_DIR)) {
    if (entry.path().filename() == "scenes") continue;
    fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(fs::path(VELMORINE_ASSETS_DIR) / "scenes"))
    fs::create_symlink(entry.path(), assets / "scenes" / entry.path().filename());

  nlohmann::json base =
      nlohmann::json::parse(readFile(fs::path(VELMORINE_ASSETS_DIR) / "scenes/test_track.json"));
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& o : base["objects"]) {
    const std::string name = o.value("name", "");
    for (const char* keep : {"GamePlayController", "InputManager", "SoundEffects", "MainCamera",
                             "UICamera", "RaceDisplay", "Sun"})
      if (name == keep) objects.push_back(o);
  }
  using nlohmann::json;
  auto trigger = [](const std::string& name, double z, const std::string& script) {
    return json{{"name", name},
                {"position", {0, 1.5, z}},
                {"components",
                 {{{"type", "BoxCollider"}, {"size", {24, 4, 1}}, {"isTrigger", true}},
                  {{"type", script}}}}};
  };
  auto lane = [](const std::string& name, double x) {
    return json{
        {"name", name},
        {"components",
         {{{"type", "DrivingRoute"}, {"points", {{x, 0, -10}, {x, 0, 150}, {x, 0, 600}}}}}}};
  };
  objects.push_back({{"name", "Ground"},
                     {"position", {0, -0.5, 250}},
                     {"components", {{{"type", "BoxCollider"}, {"size", {400, 1, 800}}}}}});
  objects.push_back({{"name", "OnlinePositions"},
                     {"components", {{{"type", "OnlinePositionsManager"}}}},
                     {"children",
                      {{{"name", "Grid 1"}, {"tag", "StartPosition"}, {"position", {-4, 0.5, 0}}},
                       {{"name", "Grid 2"}, {"tag", "StartPosition"}, {"position", {4, 0.5, 0}}},
                       trigger("Security 1", 60, "SecurityPointScript"),
                       trigger("Security 2", 120, "SecurityPointScript"),
                       trigger("Finish", 180, "FinishPositionScript"),
                       lane("Lane 1", -4),
                       lane("Lane 2", 4)}}});
  std::ofstream(assets / "scenes/online_straight.json") << json{{"objects", objects}}.dump(1);
  return assets;
}

}  // namespace online_e2e
