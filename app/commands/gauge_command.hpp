#pragma once
#include <CLI/CLI.hpp>

#include <string>

namespace velmorine::app {

// velmorine gauge --check FILE [--json]: loads a gauge configuration file, prints its settings
// (text, or one JSON object with --json) and exits 0, or prints the error and exits 2.
void addGaugeCommand(CLI::App& root);

struct GaugeCheck {
  bool loaded = false;
  std::string output;  // what goes to stdout: the settings, or with --json the result object
  std::string error;   // one line naming the file and the problem when not loaded
};
// The check itself, with textures and skins looked up in the current assets directory.
GaugeCheck checkGaugeFile(const std::string& file, bool json);

}  // namespace velmorine::app
