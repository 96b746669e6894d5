#pragma once
// The persistent services object of the first scene, and the game's analytics entry point.
// Exactly one NativeController lives for the whole run: the first one marks its object to survive
// scene loads and starts the ads once; a later copy (the first scene loaded again) destroys its own
// object at creation. Event names are lower-case words joined by underscores with a prefix per
// area ("level_", "online_", "button_", ...); events carry no parameters.
#include <memory>
#include <string_view>

#include "engine/core/component.hpp"
#include "velmorine/services/ads_util.hpp"

namespace velmorine {

class NativeController : public engine::Component {
 public:
  static bool firstObject;  // true until the first instance has become active

  // Sends one custom analytics event named `name`.
  static void trackEvent(std::string_view name);
  // Sends the event `name`; `action` is accepted and not sent.
  static void trackEvent(std::string_view name, std::string_view action);

  // The one ad object of the process (null until the first NativeController was created).
  static AdsUtil* adsUtil();

  void awake() override;
  void start() override;

  static void resetForTests();
};

}  // namespace velmorine
