#include "velmorine/services/native_controller.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/analytics.hpp"

namespace velmorine {

bool NativeController::firstObject = true;

namespace {
std::unique_ptr<AdsUtil>& adsSlot() {
  static std::unique_ptr<AdsUtil> ads;  // lives for the whole process
  return ads;
}
}  // namespace

void NativeController::trackEvent(std::string_view name) { engine::Analytics::customEvent(name); }

void NativeController::trackEvent(std::string_view name, std::string_view /*action*/) {
  engine::Analytics::customEvent(name);
}

AdsUtil* NativeController::adsUtil() { return adsSlot().get(); }

void NativeController::awake() {
  if (!firstObject) {
    engine::GameObject::destroy(&gameObject());
    return;
  }
  gameObject().dontDestroyOnLoad();
  if (!adsSlot()) adsSlot() = std::make_unique<AdsUtil>();
}

void NativeController::start() {
  firstObject = false;
  adsSlot()->doStart();
}

void NativeController::resetForTests() {
  firstObject = true;
  adsSlot().reset();
}

}  // namespace velmorine
