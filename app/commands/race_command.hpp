#pragma once
#include <CLI/CLI.hpp>

namespace velmorine::app {
// velmorine race --car C --level N [--driver idle|script:FILE|...] [--scene S] [--max-seconds S]
// [--window [--screenshot FILE --at T]] [--json]: runs one race scene to its result (headless
// unless --window) and prints the summary.
void addRaceCommand(CLI::App& root);
}  // namespace velmorine::app
