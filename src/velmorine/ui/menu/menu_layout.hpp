#pragma once
// Keeps the menu's pages whole in any window, landscape or portrait, and follows a change of the
// window size (a resize, fullscreen) in the frame it happens.
//
// MenuViewFrame, beside the main camera, widens the camera's vertical field of view until the
// page frame fits: a rectangle centred on the view axis, `distance` in front of the camera, whose
// size is `frame` on a landscape window and `portraitFrame` on a portrait one (taller than wide).
// Pages are authored inside those frames, so nothing is cut off at any aspect.
//
// PortraitPlacement moves its object to `position` (local) and scales it by `scale` while the
// window is portrait, and back to where and how large it was authored otherwise. Pages give it to
// the objects that take another place in a tall window (a grid of two columns instead of three).
#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

// True when the engine's screen is taller than wide.
bool screenIsPortrait();

class MenuViewFrame : public engine::Component {
 public:
  engine::Vec2 frame{9.2f, 5.2f};
  engine::Vec2 portraitFrame{5.6f, 9.8f};
  float distance = 5.5f;

  // The vertical field of view (degrees) that shows all of `frame` at `distance` for an aspect
  // (width / height).
  static float fieldOfViewFor(engine::Vec2 frame, float distance, float aspect);

  void start() override;
  void update() override;

 private:
  void fit();
  int width_ = 0, height_ = 0;
};

class PortraitPlacement : public engine::Component {
 public:
  engine::Vec3 position;
  float scale = 1;

  void start() override;
  void update() override;

 private:
  void place(bool portrait);
  engine::Vec3 authoredPosition_, authoredScale_{1, 1, 1};
  int placed_ = -1;  // -1 not yet, 0 landscape, 1 portrait
};

}  // namespace velmorine
