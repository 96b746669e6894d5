#pragma once
// The race popups' keyboard and gamepad focus (see FocusNavigator): pressing publishes the
// focused button through the input sampler, as a touch beginning on it does, so the popups carry
// it out the same way; going back (Esc / B) continues a paused race. Nothing acts once the popups
// load the next scene.
#include "engine/core/ref.hpp"
#include "velmorine/ui/focus/focus_navigator.hpp"

namespace velmorine {

class InputManager;
class PopupMenuScript;

class PopupFocus : public FocusNavigator {
 protected:
  bool accepting() const override;
  void press(engine::GameObject& button) override;
  void back() override;

 private:
  engine::Ref<InputManager> input_;
  mutable engine::Ref<PopupMenuScript> popups_;
};

}  // namespace velmorine
