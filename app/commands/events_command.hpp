#pragma once
#include <CLI/CLI.hpp>

namespace velmorine::app {
// velmorine events [--tail N]: prints the analytics events recorded in the data directory.
void addEventsCommand(CLI::App& root);
}  // namespace velmorine::app
