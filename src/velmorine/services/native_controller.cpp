#include "velmorine/services/native_controller.hpp"

#include "engine/platform/analytics.hpp"

namespace velmorine {

void NativeController::trackEvent(std::string_view name) { engine::Analytics::customEvent(name); }

void NativeController::trackEvent(std::string_view name, std::string_view /*action*/) {
  engine::Analytics::customEvent(name);
}

}  // namespace velmorine
