#pragma once
// The menu's keyboard and gamepad focus (see FocusNavigator): pressing clicks the focused
// button's UIElement, as a tap does; going back presses the first shown button among
// `backButtons` (the scene lists, for example, "QuitNo", "BackToCars", "QuitButton": the quit
// question closes, the levels page goes back to the cars, and the showroom asks whether to
// quit). No key acts while the loading page holds the menu's taps.
#include <string>
#include <vector>

#include "velmorine/ui/focus/focus_navigator.hpp"
#include "velmorine/ui/menu/menu_input_manager.hpp"

namespace velmorine {

class MenuFocus : public FocusNavigator {
 public:
  std::vector<std::string> backButtons;

  void start() override;

 protected:
  bool accepting() const override;
  void press(engine::GameObject& button) override;
  void back() override;

 private:
  engine::Ref<MenuInputManager> taps_;  // the scene's tap handler, whose lock the keys share
};

}  // namespace velmorine
