/*
 * Eases an object between its resting place and a point offset by moveVector. show() and hide()
 * just set the command; fixedUpdate() carries it out and clears it on arrival, so a later call
 * simply replaces the running slide.
 */
#include "velmorine/ui/menu/menu_slide_effect.hpp"

#include "engine/core/game_object.hpp"

namespace velmorine {

void MenuSlideEffect::awake() {
  if (startPosition == engine::Vec3{}) startPosition = transform().position();
}

void MenuSlideEffect::show() {
  gameObject().setActive(true);
  transform().setPosition(startPosition - moveVector);
  command = "show";
}

void MenuSlideEffect::hide() { command = "hide"; }

void MenuSlideEffect::fixedUpdate() {
  // Clamped so that a speed above 1 cannot overshoot. At 0.1, a 10 unit gap shrinks to 9, then
  // 8.1, and falls under the 0.1 limit after 44 steps.
  float f = engine::clamp01(speed);
  if (command == "show") {
    engine::Vec3 p = engine::lerp(transform().position(), startPosition, f);
    transform().setPosition(p);
    if (engine::distance(p, startPosition) < 0.1f) command.clear();
  } else if (command == "hide") {
    engine::Vec3 target = startPosition - moveVector;
    engine::Vec3 p = engine::lerp(transform().position(), target, f);
    transform().setPosition(p);
    if (engine::distance(p, target) < 0.1f) {
      command.clear();
      transform().setPosition(target);
      gameObject().setActive(false);
    }
  }
}

}  // namespace velmorine
