/*
 * Caches the control type at start, polls the setting on every 40th update and passes a change to
 * refreshControls, which switches both groups from the cached value.
 */
#include "velmorine/ui/race/control_type_switcher.hpp"

#include "engine/core/game_object.hpp"

namespace velmorine {

namespace {
void show(engine::GameObject* group, bool visible) {
  if (group && group->activeSelf() != visible) group->setActive(visible);
}
}  // namespace

void ControlTypeSwitcher::start() {
  currentControlType = GameSettings::getControlType();
  // Without this call the groups would keep their authored state, because update refreshes only on
  // a change.
  refreshControls();
}

void ControlTypeSwitcher::update() {
  ++frameCounter;
  if (frameCounter % kCheckFrames != 0) return;
  const GameSettings::controlType now = GameSettings::getControlType();
  if (now == currentControlType) return;
  currentControlType = now;
  refreshControls();
}

void ControlTypeSwitcher::refreshControls() {
  using T = GameSettings::controlType;
  const bool buttons = currentControlType == T::LRButtons;
  show(leftRightButtons.get(), buttons);
  show(steeringWheel.get(), !buttons && currentControlType == T::SWheel);
}

}  // namespace velmorine
