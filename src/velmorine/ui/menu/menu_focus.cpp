/*
 * Gives keys and taps one lock and one way to click: start() finds the scene's MenuInputManager,
 * accepting() checks its disableEvents before the base class's own test, and press() and back()
 * both end in UIElement::Click.
 */
#include "velmorine/ui/menu/menu_focus.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "velmorine/ui/focus/focusable.hpp"
#include "velmorine/ui/menu/menu_input_manager.hpp"
#include "velmorine/ui/menu/ui_element.hpp"

namespace velmorine {

void MenuFocus::start() {
  taps_ = gameObject().scene().findComponent<MenuInputManager>();
  FocusNavigator::start();
}

bool MenuFocus::accepting() const {
  const MenuInputManager* taps = taps_.get();
  return !(taps && taps->disableEvents) && FocusNavigator::accepting();
}

void MenuFocus::press(engine::GameObject& button) {
  if (auto* element = button.getComponent<UIElement>()) element->Click();
}

void MenuFocus::back() {
  // List order is the priority: an earlier name wins even when a later button is also showing. If
  // no name matches an active, focusable object, nothing happens.
  for (const std::string& name : backButtons)
    for (const auto& o : engine::Engine::instance().activeScene().objects())
      if (o->name() == name && !o->isDestroyed() && o->activeInHierarchy() &&
          o->getComponent<Focusable>()) {
        focus(o.get());
        press(*o);
        return;
      }
}

}  // namespace velmorine
