#pragma once
// The persistent services object of the first scene, and the game's analytics entry point.
// Exactly one NativeController lives for the whole run: the first one moves its object to the
// persistent scene and starts the ads it owns; a later copy (the first scene loaded again) finds
// it there and destroys its own object at creation. Event names are lower-case words joined by
// underscores with a prefix per area ("level_", "online_", "button_", ...); events carry no
// parameters.
#include <string_view>

#include "engine/core/component.hpp"
#include "velmorine/services/ads_util.hpp"

namespace velmorine {

class NativeController : public engine::Component {
 public:
  // Sends one custom analytics event named `name`.
  static void trackEvent(std::string_view name);
  // Sends the event `name`; `action` is accepted and not sent.
  static void trackEvent(std::string_view name, std::string_view action);

  // The controller of the persistent services object, or null before the first scene made it.
  static NativeController* running();
  // The ads of the running controller, or null when none runs.
  static AdsUtil* adsUtil();
  AdsUtil& ads() { return ads_; }

  void awake() override;
  void start() override;

 private:
  AdsUtil ads_;
};

}  // namespace velmorine
