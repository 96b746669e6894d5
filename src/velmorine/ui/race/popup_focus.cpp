#include "velmorine/ui/race/popup_focus.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "velmorine/driving/input/input_manager.hpp"
#include "velmorine/ui/race/popup_menu_script.hpp"

namespace velmorine {

bool PopupFocus::accepting() const {
  if (!popups_) popups_ = engine::Engine::instance().activeScene().findComponent<PopupMenuScript>();
  if (const PopupMenuScript* p = popups_.get(); p && p->isLoading) return false;
  return FocusNavigator::accepting();
}

void PopupFocus::press(engine::GameObject& button) {
  if (InputManager* input = InputManager::linked(input_)) input->pressButton(button.name());
}

void PopupFocus::back() {
  // The pause key itself (Esc) already toggles the pause: going back as well would reopen it.
  if (engine::Input::controlPressed("Pause")) return;
  engine::GameObject* resume = engine::GameObject::find("ContinueButton");
  if (resume && resume->activeInHierarchy()) press(*resume);
}

}  // namespace velmorine
