#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace velmorine::app {

// velmorine scene --check FILE: loads a scene file ({"objects": [...]}) or a template file (one
// object) with every game component registered, prints what it builds (objects, components by
// type and, for a race scene, the names and tags the race looks up) and exits 0; with any load
// error or missing race-scene content it prints the problems and exits 2.
void addSceneCommand(CLI::App& root);

struct SceneCheck {
  bool ok = false;
  std::string output;                 // the summary for stdout
  std::vector<std::string> problems;  // one line each: load errors and missing content
};
// The check itself (components must be registered; the engine is reset before and after).
SceneCheck checkSceneFile(const std::string& file);

}  // namespace velmorine::app
