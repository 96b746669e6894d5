/*
 * Follows the first touch from its start to its lift, picks the object under the lift point and
 * clicks its UIElement. A MenuButton passes that click on, giving its own object's name to the
 * UIElement on notifyObject, so renaming a button object changes what the receiver is told.
 */
#include "velmorine/ui/menu/menu_input_manager.hpp"

#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "velmorine/services/options_page.hpp"
#include "velmorine/ui/menu/screen_pick.hpp"

namespace velmorine {

void MenuButton::Click() {
  if (auto* target = notifyObject.get())
    if (auto* element = target->getComponent<UIElement>())
      element->notifyClickOnButton(gameObject().name());
}

engine::GameObject* MenuInputManager::objectAt(engine::Vec2 screenPoint) {
  return pickWithMainCamera(screenPoint);
}

void MenuInputManager::update() {
  if (disableEvents || engine::Input::touchCount() == 0) return;
  engine::Touch touch = engine::Input::touch(0);
  // A tap that closes an ad presses nothing under it.
  if (touch.phase == engine::TouchPhase::Began) touchBelongsToAd_ = screenOverlayTakesInput();
  if (touch.phase != engine::TouchPhase::Ended) return;
  // The overlay was asked when the touch began because it may have closed by now, and the lift
  // would then reach a button beneath it.
  if (touchBelongsToAd_) {
    touchBelongsToAd_ = false;
    return;
  }
  engine::GameObject* hit = objectAt(touch.position);
  if (!hit) return;
  if (auto* element = hit->getComponent<UIElement>()) element->Click();
}

}  // namespace velmorine
