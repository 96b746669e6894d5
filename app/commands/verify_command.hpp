#pragma once
#include <CLI/CLI.hpp>

namespace velmorine::app {
// velmorine verify --redis HOST:PORT [--name N] [--claim-after S]: checks submitted runs from the
// shared leaderboards until SIGINT or SIGTERM; any number may run at once.
void addVerifyCommand(CLI::App& root);
}  // namespace velmorine::app
