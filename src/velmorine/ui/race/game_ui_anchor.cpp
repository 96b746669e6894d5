/*
 * Works out one shrink factor from the screen's aspect and applies it to the object's scale and
 * its edge offset alike. Start stores the authored scale and lays out once; update compares the
 * screen size with the one last laid out and repeats the layout only on a difference.
 */
#include "velmorine/ui/race/game_ui_anchor.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"

namespace velmorine {

float GameUIAnchor::shrinkFor(float screenRatio) const {
  float s = 1;
  if (narrowRatio > 0 && screenRatio < narrowRatio) s = screenRatio / narrowRatio;
  // A ratio of 0.5 with fit.x 1.2 and margin 0.02 gives (0.5 - 0.04) / 1.2, about 0.38.
  if (fit.x > 0) s = std::min(s, (screenRatio - 2 * fitMargin) / fit.x);
  if (fit.y > 0) s = std::min(s, (1 - 2 * fitMargin) / fit.y);
  // The floor keeps the scale positive even when the margins take up the whole screen width.
  return std::max(s, 0.01f);
}

void GameUIAnchor::start() {
  // Must be stored before place() overwrites the local scale; scaling from it each time keeps
  // repeated resizes from compounding.
  authoredScale_ = transform().localScale();
  place();
}

void GameUIAnchor::update() {
  const engine::Engine& e = engine::Engine::instance();
  if (e.screenWidth() != laidOutWidth_ || e.screenHeight() != laidOutHeight_) place();
}

void GameUIAnchor::place() {
  const engine::Engine& e = engine::Engine::instance();
  laidOutWidth_ = e.screenWidth();
  laidOutHeight_ = e.screenHeight();
  // With a height of zero the previous ratio stays, which avoids dividing by zero.
  if (laidOutHeight_ > 0) ratio = float(laidOutWidth_) / float(laidOutHeight_);
  const float s = shrinkFor(ratio);
  transform().setLocalScale(authoredScale_ * s);

  engine::Vec3 p = transform().position();
  const engine::Transform* parent = transform().parent();
  const float centreY = parent ? parent->position().y : 0;
  if (right) p.x = 0.5f * ratio;
  if (left) p.x = -0.5f * ratio;
  if (top) p.y = centreY + 0.5f;
  if (bottom) p.y = centreY - 0.5f;
  if (right || left) p.x += offset.x * s;
  if (top || bottom) p.y += offset.y * s;
  transform().setPosition(p);
}

}  // namespace velmorine
