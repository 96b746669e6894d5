#pragma once
// Marks a button that the keyboard and gamepad can reach: while its object is active, a focus
// navigator may move the focus onto it (see FocusNavigator). When a page or popup opens, the
// button of highest `priority` takes the focus; ties go to the one nearest the top left.
#include <vector>

#include "engine/core/component.hpp"

namespace velmorine {

class Focusable : public engine::Component {
 public:
  int priority = 0;

  ~Focusable() override;
  void awake() override;
  // Every Focusable that has awoken and is not yet freed, in the order they awoke (scene order
  // for a loaded scene), so navigators need not search the scene each frame.
  static const std::vector<Focusable*>& all();
};

}  // namespace velmorine
