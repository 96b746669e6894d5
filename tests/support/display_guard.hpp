#pragma once
// Window tests need an X display: use the one there is, or start an Xvfb of our own (software
// OpenGL) and stop it again at the end. Tests skip with reason() when neither is possible. While a
// guard lives, the leak checker ignores what this thread allocates, and the binaries the test
// starts skip their leak report (see leak_check.hpp).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/leak_check.hpp"

extern char** environ;

namespace testing_support {

class DisplayGuard {
 public:
  // `screen` is the size of the screen of an Xvfb started here (windows may not reach past it).
  explicit DisplayGuard(const char* screen = "1280x720x24") {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      ok_ = true;
      return;
    }
    std::string xvfb;
    for (const char* dir : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
      if (std::filesystem::exists(dir)) xvfb = dir;
    if (xvfb.empty()) {
      reason_ = "no X display and no Xvfb (install xvfb to run this test)";
      return;
    }
    int n = 100 + int(getpid() % 400);
    std::string display = ":" + std::to_string(n);
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    const char* argv[] = {xvfb.c_str(), display.c_str(), "-screen", "0",
                          screen,       "-nolisten",     "tcp",     nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, xvfb.c_str(), &fa, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = 0;
      reason_ = "Xvfb could not be started";
    }
    posix_spawn_file_actions_destroy(&fa);
    if (!pid_) return;
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(socket)) {
      reason_ = "Xvfb did not come up";
      return;
    }
    setenv("DISPLAY", display.c_str(), 1);
    ok_ = true;
  }
  ~DisplayGuard() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      unsetenv("DISPLAY");
    }
  }
  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }

 private:
  ScopedLeakCheckPause systemLibraries_;
  ScopedChildLeakCheckOff childSystemLibraries_;
  pid_t pid_ = 0;
  bool ok_ = false;
  std::string reason_;
};

}  // namespace testing_support
