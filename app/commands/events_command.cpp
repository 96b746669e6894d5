#include "commands/events_command.hpp"

#include <cstdio>
#include <deque>
#include <fstream>

#include "app_context.hpp"
#include "engine/platform/data_paths.hpp"
#include "number_checks.hpp"

namespace velmorine::app {

void addEventsCommand(CLI::App& root) {
  auto* events =
      root.add_subcommand("events", "Print the recorded analytics events (one JSON object a line)");
  addGlobalOptions(*events);
  static int tail = 0;
  events->add_option("--tail", tail, "Print only the last N events")
      ->check(wholeNumber(0, 1000000000));
  events->callback([] {
    auto& o = globalOptions();
    if (!o.dataDir.empty()) engine::DataPaths::setDataDir(o.dataDir);
    std::ifstream in(engine::DataPaths::dataDir() / "events.ndjson");
    if (!in) return;  // no events recorded yet
    std::deque<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      lines.push_back(line);
      if (tail > 0 && static_cast<int>(lines.size()) > tail) lines.pop_front();
    }
    for (auto& l : lines) std::printf("%s\n", l.c_str());
  });
}

}  // namespace velmorine::app
