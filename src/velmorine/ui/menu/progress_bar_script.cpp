/*
 * Draws a percentage as a row of segments. Targets set through setProgressStatus() are eased in by
 * update(), while extrimSet() changes the shown value at once; both end in redraw().
 */
#include "velmorine/ui/menu/progress_bar_script.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

void ProgressBarScript::onEnable() {
  if (!autoAnimation) return;
  percent = 0;
  isLerp = true;
  // Re-enabling must not stack a second animation on the first.
  if (animation_) cancelInvoke(animation_);
  animation_ = invokeRepeating([this] { fillAnimate(); }, 0.0f, autoAnimationSpeed);
}

void ProgressBarScript::update() {
  if (!isLerp) return;
  currentPercent += (percent - currentPercent) * engine::clamp01(progressChangeSpeed);
  // Easing alone would creep toward the target without a clear end, so the last point is skipped.
  if (std::fabs(percent - currentPercent) < 1.0f) {
    currentPercent = percent;
    isLerp = false;
  }
  redraw();
}

void ProgressBarScript::redraw() {
  float n = static_cast<float>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (auto* segment = items[i].get()) {
      // With 10 segments at 45 percent, 4.5 exceeds indexes 0 to 4, so five are lit; at 0 none
      // are.
      bool lit = currentPercent * n / 100.0f > static_cast<float>(i);
      if (segment->activeSelf() != lit) segment->setActive(lit);
    }
}

// 100 is held for one tick before returning to 0, so a cycle from 0 has 21 ticks.
void ProgressBarScript::fillAnimate() {
  if (currentPercent >= 100)
    currentPercent = 0;
  else
    currentPercent += 5;
  redraw();
}

void ProgressBarScript::setProgressStatus(float percentage) {
  percent = percentage;
  isLerp = true;
}

void ProgressBarScript::setProgressStatus(float value, float maximum) {
  setProgressStatus(maximum != 0 ? value * 100.0f / maximum : 0.0f);
}

// Leaves the target alone, so easing already in progress continues from the new value.
void ProgressBarScript::extrimSet(float percentage) {
  currentPercent = percentage;
  redraw();
}

void ProgressBarScript::extrimSet(float value, float maximum) {
  extrimSet(maximum != 0 ? value * 100.0f / maximum : 0.0f);
}

}  // namespace velmorine
