/*
 * Fits the camera and the placed objects to the engine's screen. Both components remember what
 * they last applied, the size or the orientation, and compare it each frame, so work is done only
 * after a change.
 */
#include "velmorine/ui/menu/menu_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"

namespace velmorine {

// A square screen counts as landscape.
bool screenIsPortrait() {
  const engine::Engine& e = engine::Engine::instance();
  return e.screenHeight() > e.screenWidth();
}

float MenuViewFrame::fieldOfViewFor(engine::Vec2 frame, float distance, float aspect) {
  // Written as negated tests so that NaN also takes the fallback of 60 degrees.
  if (!(aspect > 0) || !(distance > 0)) return 60;
  // The frame's width may need more height than the frame itself: 9.2 by 5.2 at aspect 4/3 needs
  // 9.2 / 1.333 = 6.9, which at distance 5.5 gives about 64 degrees.
  const float height = std::max(frame.y, frame.x / aspect);
  return 2 * std::atan(0.5f * height / distance) * engine::kRad2Deg;
}

void MenuViewFrame::start() {
  if (!gameObject().getComponent<engine::Camera>())
    engine::log::warning("MenuViewFrame on \"" + gameObject().name() +
                         "\" has no Camera beside it; the menu keeps its authored view");
  fit();
}

void MenuViewFrame::update() {
  const engine::Engine& e = engine::Engine::instance();
  if (e.screenWidth() != width_ || e.screenHeight() != height_) fit();
}

void MenuViewFrame::fit() {
  const engine::Engine& e = engine::Engine::instance();
  // The size is stored before the early return, so a missing camera is not tried again until the
  // size changes.
  width_ = e.screenWidth();
  height_ = e.screenHeight();
  engine::Camera* camera = gameObject().getComponent<engine::Camera>();
  if (!camera || height_ <= 0) return;
  const float aspect = float(width_) / float(height_);
  camera->fieldOfView =
      fieldOfViewFor(screenIsPortrait() ? portraitFrame : frame, distance, aspect);
}

void PortraitPlacement::start() {
  // The authored values must be saved before place() overwrites the transform. Scaling always
  // starts from them, so repeated switches do not add up.
  authoredPosition_ = transform().localPosition();
  authoredScale_ = transform().localScale();
  place(screenIsPortrait());
}

void PortraitPlacement::update() {
  if (int(screenIsPortrait()) != placed_) place(screenIsPortrait());
}

void PortraitPlacement::place(bool portrait) {
  placed_ = portrait;
  transform().setLocalPosition(portrait ? position : authoredPosition_);
  transform().setLocalScale(portrait ? authoredScale_ * scale : authoredScale_);
}

}  // namespace velmorine
