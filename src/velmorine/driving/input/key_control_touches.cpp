/*
 * Brings the held fingers in line with the controls the input reports held, lifting before
 * pressing.
 */
#include "velmorine/driving/input/key_control_touches.hpp"

#include <algorithm>

#include "engine/input/input.hpp"

namespace velmorine {

void KeyControlTouches::onEvents() {
  const auto& held = engine::Input::heldControls();
  // held() returns a copy, so releasing inside the loop does not disturb it.
  for (const std::string& control : touches_.held())
    if (std::find(held.begin(), held.end(), control) == held.end()) touches_.release(control);
  for (const std::string& control : held) touches_.hold(control);
  touches_.update();
}

}  // namespace velmorine
