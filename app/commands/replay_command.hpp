#pragma once
#include <CLI/CLI.hpp>

namespace velmorine::app {
// velmorine replay FILE [--json] [--window] [--verify [--expect-time T]]: plays a recorded race
// back exactly (headless, or in a window at its recorded pace) and prints the summary `race`
// printed for it. With --verify it exits 0 only when the playback gives the recorded result
// (and, with --expect-time, that clock value), 1 when it does not; a replay that cannot be
// played (unreadable, damaged, of other content) is refused with status 2.
void addReplayCommand(CLI::App& root);
}  // namespace velmorine::app
