#pragma once
// Pins a display object to screen edges and keeps it there: when first active and again whenever
// the screen size changes (a resize or a switch to fullscreen), so the race display follows the
// window. The display layer is laid out for an orthographic UI camera centred on x = 0 with 0.5
// world units from the centre to the top edge, so the edges lie at x = +-0.5 * width / height and
// 0.5 above and below the centre.
//
// `right` puts the object's world x on the right edge, then `left` on the left one (with both set
// it ends on the left edge); `top` and `bottom` do the same for y, measured from the parent's
// origin (the display's centre). Unflagged coordinates stay as authored. `offset` is then added,
// in display units, shrunk with the object.
//
// Shrinking keeps a layout made for landscape screens usable on narrow and portrait ones: below
// the aspect `narrowRatio` (0: never) the object scales with the width; with `fit` set (the
// authored size of its content) it also shrinks until that box lies inside the screen with
// `fitMargin` to spare. It never grows beyond its authored scale.
#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class GameUIAnchor : public engine::Component {
 public:
  bool right = false;
  bool left = false;
  bool top = false;
  bool bottom = false;
  float ratio = 1;  // screen width / height, as last laid out
  engine::Vec2 offset{};
  float narrowRatio = 0;
  engine::Vec2 fit{};
  float fitMargin = 0.02f;

  // The factor the object is shrunk by for a screen of `ratio` (1 on wide screens).
  float shrinkFor(float screenRatio) const;

  void start() override;
  void update() override;

 private:
  void place();
  int laidOutWidth_ = 0, laidOutHeight_ = 0;
  engine::Vec3 authoredScale_{1, 1, 1};
};

}  // namespace velmorine
