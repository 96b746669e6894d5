/*
 * Counts a displayed number toward a target with a repeating timer. set() picks the direction and
 * starts the timer, and increment() or decrement() moves one step, redraws and cancels the timer
 * on arrival. counting_ is 0 when no count is running.
 */
#include "velmorine/ui/menu/number_text_change_script.hpp"

#include <cstdio>

#include "engine/core/game_object.hpp"

namespace velmorine {

std::string NumberTextChangeScript::formatValue(float v) {
  // The width of 4 includes the point and the decimal, hence two integer digits.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04.1f", static_cast<double>(v));
  return buf;
}

void NumberTextChangeScript::awake() {
  text = gameObject().getComponent<engine::TextMesh>();
  write();
}

void NumberTextChangeScript::write() {
  if (text) text->setText(formatValue(currentValue));
}

// Does nothing until awake() has found a TextMesh. The old timer goes first, since its direction
// was fixed for the old target.
void NumberTextChangeScript::set(float target) {
  if (!text) return;
  if (counting_) {
    cancelInvoke(counting_);
    counting_ = 0;
  }
  value = target;
  if (value == currentValue) return;
  bool up = value > currentValue;
  counting_ = invokeRepeating([this, up] { up ? increment() : decrement(); }, 0.0f, changeSpeed);
}

void NumberTextChangeScript::increment() {
  currentValue += stepSize;
  // Landing exactly on the target stops overshoot: 84.5 plus 1 becomes 85, not 85.5.
  if (currentValue >= value) {
    currentValue = value;
    cancelInvoke(counting_);
    counting_ = 0;
  }
  write();
}

void NumberTextChangeScript::decrement() {
  currentValue -= stepSize;
  if (currentValue <= value) {
    currentValue = value;
    cancelInvoke(counting_);
    counting_ = 0;
  }
  write();
}

}  // namespace velmorine
