#pragma once
#include <CLI/CLI.hpp>

namespace velmorine::app {
// velmorine [play]: the whole game, in a window or headless.
void addPlayCommand(CLI::App& root);
// The play command's options on the root command, so `velmorine` alone plays.
void runPlay();
}  // namespace velmorine::app
