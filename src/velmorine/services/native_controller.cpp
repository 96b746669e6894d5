/*
 * Keeps one services object alive across scene loads and passes event names on to analytics. The
 * static lookups search the persistent scene, so they find a controller once its awake has moved
 * it there.
 */
#include "velmorine/services/native_controller.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/analytics.hpp"

namespace velmorine {

void NativeController::trackEvent(std::string_view name) { engine::Analytics::customEvent(name); }

void NativeController::trackEvent(std::string_view name, std::string_view /*action*/) {
  engine::Analytics::customEvent(name);
}

NativeController* NativeController::running() {
  return engine::Engine::instance().persistentScene().findComponent<NativeController>();
}

AdsUtil* NativeController::adsUtil() {
  NativeController* controller = running();
  return controller ? &controller->ads_ : nullptr;
}

void NativeController::awake() {
  if (NativeController* first = running(); first && first != this) {
    // The copy returns before it can be made persistent, which keeps the lookup in running()
    // unambiguous.
    engine::GameObject::destroy(&gameObject());
    return;
  }
  gameObject().dontDestroyOnLoad();
}

void NativeController::start() { ads_.doStart(); }

}  // namespace velmorine
