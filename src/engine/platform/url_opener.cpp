#include "engine/platform/url_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "engine/platform/log.hpp"

extern char** environ;

namespace engine {
namespace {

struct UrlState {
  bool recordOnly = false;
  std::vector<std::string> opened;
};

UrlState& state() {
  static UrlState s;
  return s;
}

bool acceptable(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  // The opener must never mistake the URL for one of its own options.
  return url.front() != '-';
}

}  // namespace

void UrlOpener::setRecordOnly(bool recordOnly) { state().recordOnly = recordOnly; }

bool UrlOpener::open(std::string_view url) {
  if (!acceptable(url)) {
    log::warning("refusing to open a malformed URL");
    return false;
  }
  UrlState& s = state();
  s.opened.emplace_back(url);
  if (s.recordOnly) {
    log::info("open URL (recorded): " + std::string(url));
    return true;
  }
  std::string argument(url);
  char opener[] = "xdg-open";
  char* argv[] = {opener, argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log::warning("cannot start xdg-open to open " + argument);
    return false;
  }
  // The opener forks its handler and exits quickly; reap it without blocking the frame for long.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}

const std::vector<std::string>& UrlOpener::opened() { return state().opened; }
void UrlOpener::clearOpened() { state().opened.clear(); }

}  // namespace engine
