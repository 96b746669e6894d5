#pragma once
// Opens a URL or store link in the desktop's handler, without a shell: the opener program is
// spawned with the URL as its one argument. Headless runs record the URL instead.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UrlOpener {
 public:
  // Records instead of spawning (headless runs and tests).
  static void setRecordOnly(bool recordOnly);
  // Returns false when the URL is rejected (control characters, no scheme) or cannot be opened.
  static bool open(std::string_view url);
  static const std::vector<std::string>& opened();
  static void clearOpened();
};

}  // namespace engine
