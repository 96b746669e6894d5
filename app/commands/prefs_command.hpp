#pragma once
#include <CLI/CLI.hpp>

namespace velmorine::app {
// velmorine prefs list | get KEY | set KEY VALUE | reset
void addPrefsCommand(CLI::App& root);
}  // namespace velmorine::app
