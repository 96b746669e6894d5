#include "engine/platform/url_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <thread>

#include "engine/platform/log.hpp"

extern char** environ;

namespace engine {
namespace {

struct UrlState {
  bool recordOnly = false;
  std::string program = "xdg-open";
  std::vector<std::string> opened;
};

UrlState& state() {
  static UrlState s;
  return s;
}

// "scheme://rest" with a scheme the game links to (compared without case), no control
// characters and nothing the opener could take for one of its options.
bool acceptable(std::string_view url) {
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  auto colon = url.find("://");
  if (colon == std::string_view::npos || colon + 3 >= url.size()) return false;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "market";
}

}  // namespace

void UrlOpener::setRecordOnly(bool recordOnly) { state().recordOnly = recordOnly; }
void UrlOpener::setProgram(std::string program) { state().program = std::move(program); }

bool UrlOpener::open(std::string_view url) {
  if (!acceptable(url)) {
    log::warning("refusing to open a URL that is not http, https or market");
    return false;
  }
  UrlState& s = state();
  s.opened.emplace_back(url);
  if (s.recordOnly) {
    log::info("open URL (recorded): " + std::string(url));
    return true;
  }
  std::string argument(url);
  std::string program = s.program;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log::warning("cannot start " + program + " to open " + argument);
    return false;
  }
  // The opener may run for a while (it can be the browser itself); wait for it off the game
  // thread so that it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

const std::vector<std::string>& UrlOpener::opened() { return state().opened; }
void UrlOpener::clearOpened() { state().opened.clear(); }

}  // namespace engine
