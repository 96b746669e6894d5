#pragma once
// The base of everything clickable in the menu, and the plain button that reports its own name.
// A button's object name is its command; which component receives it is set in the scene.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace velmorine {

class UIElement : public engine::Component {
 public:
  // The object was tapped.
  virtual void Click() {}
  // A button reports that it was tapped, passing its own object name.
  virtual void notifyClickOnButton(const std::string& /*name*/) {}
};

class MenuButton : public UIElement {
 public:
  engine::Ref<engine::GameObject> notifyObject;  // carries the UIElement to notify
  void Click() override;
};

}  // namespace velmorine
