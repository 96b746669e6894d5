#pragma once
// Runs the velmorine binary (VELMORINE_BINARY, set by the test build) with arguments, as a shell
// would, and collects its output (stdout and stderr together) and exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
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

// Like run, with `prepare` called in the child process just before the binary starts (to set a
// resource limit, a signal disposition, a file only that process's id can name, ...).
inline Result runPrepared(const std::string& arguments, const std::function<void()>& prepare) {
  Result r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    prepare();
    std::string command = std::string("exec ") + VELMORINE_BINARY + " " + arguments;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::array<char, 4096> buffer{};
  ssize_t n;
  while ((n = read(fds[0], buffer.data(), buffer.size())) > 0)
    r.out.append(buffer.data(), static_cast<std::size_t>(n));
  close(fds[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace testing_support
