/*
 * Sends each line through one function that writes to stderr, the log file and the live captures.
 * A single mutex guards all of these and the contents of the captures, so lines from several
 * threads stay whole and reach the file and captures in the same order.
 */
#include "engine/platform/log.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::ofstream file;
  bool quiet = false;
  // Not owned: each pointer is to the list inside a live LogCapture, which adds it on construction
  // and removes it on destruction.
  std::vector<std::vector<LogEntry>*> captures;
};

LogState& state() {
  static LogState s;
  return s;
}

const char* prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
  }
  return "";
}

}  // namespace

namespace log {

namespace {
void emit(LogLevel level, std::string_view message, bool toStderr) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (toStderr && !s.quiet) {
    // The length is passed explicitly because a string_view need not end in a zero.
    std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(message.size()),
                 message.data());
  }
  if (s.file.is_open()) {
    s.file << prefix(level) << message << '\n';
    s.file.flush();
  }
  // Captures get the bare message without the level prefix, and quiet mode does not affect them.
  for (auto* capture : s.captures) capture->push_back({level, std::string(message)});
}
}  // namespace

void write(LogLevel level, std::string_view message) { emit(level, message, true); }
void writeToFileOnly(LogLevel level, std::string_view message) { emit(level, message, false); }

void info(std::string_view m) { write(LogLevel::Info, m); }
void warning(std::string_view m) { write(LogLevel::Warning, m); }
void error(std::string_view m) { write(LogLevel::Error, m); }

bool setFile(const std::filesystem::path& file) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // Opening a stream that is already open fails, so the old file is closed first. If the new one
  // cannot be opened, lines no longer reach any file.
  if (s.file.is_open()) s.file.close();
  s.file.open(file, std::ios::app);
  return s.file.is_open();
}

void setQuiet(bool quiet) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.quiet = quiet;
}

}  // namespace log

LogCapture::LogCapture() {
  std::lock_guard lock(state().mutex);
  state().captures.push_back(&entries_);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(state().mutex);
  std::erase(state().captures, &entries_);
}

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(state().mutex);
  // Returns a copy made under the lock, so the caller can walk it while other threads log.
  return entries_;
}

// Takes no lock itself: count does, and the mutex is not recursive.
bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

int LogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(state().mutex);
  // Counts lines, not occurrences: a message holding the fragment twice adds one.
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.message.find(fragment) != std::string::npos;
  }));
}

void LogCapture::clear() {
  std::lock_guard lock(state().mutex);
  entries_.clear();
}

}  // namespace engine
