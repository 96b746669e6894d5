#pragma once
// Opens a URL or store link in the desktop's handler, without a shell: the opener program is
// spawned with the URL as its one argument, and reaped when it exits. Only the schemes the game
// links to are opened: http, https and the store's market scheme. Headless runs record the URL
// instead.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UrlOpener {
 public:
  // Records instead of spawning (headless runs and tests).
  static void setRecordOnly(bool recordOnly);
  // The program that opens URLs ("xdg-open"; found on PATH).
  static void setProgram(std::string program);
  // Returns false when the URL is refused (another scheme, control characters) or the opener
  // cannot be started.
  static bool open(std::string_view url);
  static const std::vector<std::string>& opened();
  static void clearOpened();
};

}  // namespace engine
