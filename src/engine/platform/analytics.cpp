/*
 * Records named events in an in-memory list and, while a file is open, also appends each one to it
 * as a JSON line. The functions share one function-local state object holding the file handle, the
 * session id and the list. Closing the file leaves the id and the list as they were.
 */
#include "engine/platform/analytics.hpp"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"

namespace engine {
namespace {

struct AnalyticsState {
  std::FILE* file = nullptr;
  std::string sessionId;
  std::vector<std::string> captured;
};

AnalyticsState& state() {
  static AnalyticsState s;
  return s;
}

std::string newSessionId() {
  // Independent of the game's seeded random source so that seeding never repeats session ids.
  // Only the bits matter: the two tick counts are mixed as unsigned numbers.
  const auto now =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count());
  // Sixteen hex digits and the terminating zero; the format pads with leading zeros, so ids all
  // have the same length.
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", now * 0x9e3779b97f4a7c15ULL);
  return buffer;
}

}  // namespace

bool Analytics::openFile(const std::filesystem::path& file) {
  closeFile();
  AnalyticsState& s = state();
  // Replaced before the open is tried, so the id changes even when the open fails.
  s.sessionId = newSessionId();
  s.file = std::fopen(file.c_str(), "a");
  if (!s.file) {
    log::warning("analytics: cannot append to " + file.string() +
                 "; events are kept in memory only");
    return false;
  }
  return true;
}

void Analytics::closeFile() {
  AnalyticsState& s = state();
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

void Analytics::customEvent(std::string_view name) {
  AnalyticsState& s = state();
  // Captured before the file check, so a run without a file still records the name.
  s.captured.emplace_back(name);
  if (!s.file) return;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  nlohmann::json line = {{"time", static_cast<double>(ms) / 1000.0},
                         {"session", s.sessionId},
                         {"name", std::string(name)}};
  std::string text = line.dump() + "\n";
  std::fwrite(text.data(), 1, text.size(), s.file);
  std::fflush(s.file);
}

const std::vector<std::string>& Analytics::captured() { return state().captured; }
void Analytics::clearCaptured() { state().captured.clear(); }
// Makes an id on first use when openFile() has not set one; a later openFile() changes the string
// behind the returned reference.
const std::string& Analytics::sessionId() {
  AnalyticsState& s = state();
  if (s.sessionId.empty()) s.sessionId = newSessionId();
  return s.sessionId;
}

}  // namespace engine
