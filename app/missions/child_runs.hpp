#pragma once
// Runs many child processes, at most `jobs` at a time, and collects what each wrote to stdout
// (stderr goes to /dev/null) and its exit status. The content report uses it to play missions in
// parallel processes of this same program.
#include <string>
#include <vector>

namespace velmorine::app {

struct ChildRun {
  std::vector<std::string> argv;  // argv[0] is the program path
  std::string out;
  int status = -1;  // exit status; -1 when it could not start or was killed
};

// Runs every entry of `runs` (filling out and status), `jobs` (at least 1) at a time.
void runChildren(std::vector<ChildRun>& runs, int jobs);

// The path of the running program (for running it again as a child).
std::string selfExecutable();

}  // namespace velmorine::app
