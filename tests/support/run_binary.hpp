#pragma once
// Runs the velmorine binary (VELMORINE_BINARY, set by the test build) with arguments, as a shell
// would, and collects its output (stdout and stderr together) and exit status.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

struct Result {
  int status = -1;
  std::string out;
};

inline Result run(const std::string& arguments) {
  Result r;
  std::string command = std::string(VELMORINE_BINARY) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) r.out += buffer.data();
  int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace testing_support
