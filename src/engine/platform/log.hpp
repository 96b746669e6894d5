#pragma once
// The debug log: plain message lines at three levels, written to stderr and, once a file is set,
// to velmorine.log. Tests capture the lines with LogCapture.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string message;
};

namespace log {
void info(std::string_view message);
void warning(std::string_view message);
void error(std::string_view message);
void write(LogLevel level, std::string_view message);
// Like write, but never to stderr (for a caller that prints the line itself).
void writeToFileOnly(LogLevel level, std::string_view message);

// Appends every later line to `file` (created if missing). Returns false when it cannot be opened.
bool setFile(const std::filesystem::path& file);
// Silences stderr (the file and captures still receive lines); for tools whose stdout is data.
void setQuiet(bool quiet);
}  // namespace log

// Collects every line logged while it lives (captures may nest); lines may come from any thread.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  bool contains(std::string_view fragment) const;
  int count(std::string_view fragment) const;
  void clear();

 private:
  std::vector<LogEntry> entries_;  // guarded by the log's lock
};

}  // namespace engine
