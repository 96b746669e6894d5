/*
 * Keeps a pool of spawned processes and multiplexes their stdout pipes with poll on the calling
 * thread. Each free slot takes the next run in order, output is appended to that run as it
 * arrives, and end of file on a pipe leads to reaping the child and freeing its slot.
 */
#include "missions/child_runs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

extern char** environ;

namespace velmorine::app {
namespace {

struct Running {
  std::size_t index;
  pid_t pid;
  int fd;
};

// Starts runs[i] with its stdout on a pipe; false when it could not start.
bool start(ChildRun& run, std::size_t index, std::vector<Running>& running) {
  int pipeFds[2];
  // Close-on-exec keeps these descriptors out of children started later; a sibling holding the
  // write end would delay end of file. The dup2 copy on stdout stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : run.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read end would never report end of file.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return false;
  }
  running.push_back({index, pid, pipeFds[0]});
  return true;
}

}  // namespace

std::string selfExecutable() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

void runChildren(std::vector<ChildRun>& runs, int jobs) {
  jobs = std::max(jobs, 1);
  std::vector<Running> running;
  std::size_t next = 0;
  while (next < runs.size() || !running.empty()) {
    while (next < runs.size() && int(running.size()) < jobs) {
      if (!start(runs[next], next, running)) runs[next].status = -1;
      ++next;
    }
    // Reached when every remaining start failed; polling no descriptors without a timeout would
    // block.
    if (running.empty()) continue;
    std::vector<pollfd> fds;
    fds.reserve(running.size());
    for (const Running& r : running) fds.push_back({r.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    // Backwards, so that erasing entry k shifts only entries already handled and fds[k] still
    // matches running[k].
    for (std::size_t k = fds.size(); k-- > 0;) {
      // A closed pipe with nothing left to read may report POLLHUP without POLLIN.
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Running& r = running[k];
      char buffer[8192];
      const ssize_t n = read(r.fd, buffer, sizeof buffer);
      if (n > 0) {
        runs[r.index].out.append(buffer, std::size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      close(r.fd);
      int raw = 0;
      while (waitpid(r.pid, &raw, 0) < 0 && errno == EINTR) {}
      // An exit with 3 gives 3; death by a signal gives -1.
      runs[r.index].status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      running.erase(running.begin() + std::ptrdiff_t(k));
    }
  }
}

}  // namespace velmorine::app
