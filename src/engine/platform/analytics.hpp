#pragma once
// Analytics custom events: a name, no parameters. Each event is appended to events.ndjson (one
// JSON object a line with time, session id and name) and flushed at once; tests read the
// in-memory capture of the names sent since the last clear.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Analytics {
 public:
  // Starts appending to `file` with a new session id. Returns false when it cannot be opened
  // (events are then kept in memory only, and the problem is logged once).
  static bool openFile(const std::filesystem::path& file);
  static void closeFile();
  static void customEvent(std::string_view name);

  // Names sent since the last clearCaptured(), in order.
  static const std::vector<std::string>& captured();
  static void clearCaptured();
  static const std::string& sessionId();
};

}  // namespace engine
