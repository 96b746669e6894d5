/*
 * Reads the recorded events file byte by byte and prints its lines, either as they come or, with a
 * tail count, from a queue that keeps just the newest ones. Lines over the size limit are left out
 * and counted, and the count goes to stderr so that stdout holds only lines of the file.
 */
#include "commands/events_command.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <stdexcept>

#include "app_context.hpp"
#include "engine/platform/data_paths.hpp"
#include "number_checks.hpp"

namespace velmorine::app {
namespace {

// An event line is a few dozen bytes; a longer one is not an event of ours.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

}  // namespace

void addEventsCommand(CLI::App& root) {
  auto* events =
      root.add_subcommand("events", "Print the recorded analytics events (one JSON object a line)");
  addGlobalOptions(*events);
  // Static because the parser writes to it and the callback reads it after this function has
  // returned. 0 stands for no limit.
  static int tail = 0;
  events->add_option("--tail", tail, "Print only the last N events")
      ->check(wholeNumber(0, 1000000000));
  events->callback([] {
    auto& o = globalOptions();
    if (!o.dataDir.empty()) engine::DataPaths::setDataDir(o.dataDir);
    const auto file = engine::DataPaths::dataDir() / "events.ndjson";
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return;  // no events recorded yet
    if (!S_ISREG(info.st_mode)) throw std::runtime_error(file.string() + ": not a regular file");
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    // Streamed: memory holds at most the --tail lines (or one line, without --tail).
    std::deque<std::string> lines;
    std::string line;
    bool tooLong = false;
    int skipped = 0;
    auto endLine = [&] {
      if (tooLong) {
        ++skipped;
      } else if (tail == 0) {
        std::printf("%s\n", line.c_str());
      } else {
        lines.push_back(std::move(line));
        // With --tail 2 and lines A, B, C, the queue reaches 3 at C and drops A. Skipped lines
        // never enter it, so they do not use up the count.
        if (static_cast<int>(lines.size()) > tail) lines.pop_front();
      }
      // Needed after the move as well, which leaves the string in an unspecified state.
      line.clear();
      tooLong = false;
    };
    for (int c; (c = std::fgetc(in)) != EOF;) {
      if (c == '\n') {
        endLine();
      } else if (line.size() < kMaxLineBytes) {
        line += static_cast<char>(c);
      } else {
        tooLong = true;
      }
    }
    // A last line without a newline is still handled.
    if (!line.empty() || tooLong) endLine();
    std::fclose(in);
    for (auto& l : lines) std::printf("%s\n", l.c_str());
    if (skipped > 0)
      std::fprintf(stderr, "velmorine: %s: %d line(s) longer than %zu bytes skipped\n",
                   file.c_str(), skipped, kMaxLineBytes);
  });
}

}  // namespace velmorine::app
