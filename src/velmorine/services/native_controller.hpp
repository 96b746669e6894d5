#pragma once
// The game's analytics entry point. Event names are lower-case words joined by underscores with a
// prefix per area ("level_", "online_", "button_", ...); events carry no parameters.
#include <string_view>

namespace velmorine {

class NativeController {
 public:
  // Sends one custom analytics event named `name`.
  static void trackEvent(std::string_view name);
  // Sends the event `name`; `action` is accepted and not sent.
  static void trackEvent(std::string_view name, std::string_view action);
};

}  // namespace velmorine
