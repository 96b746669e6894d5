#pragma once
// Pins a display object to the left or right screen edge, once, when it first becomes active.
// The display layer is laid out for an orthographic UI camera centred on x = 0 with 0.5 world
// units from the centre to the top edge, so the edges lie at x = +-0.5 * width / height.
// With both flags set the object ends on the left edge; y and z stay as authored. A later change
// of the screen size is not followed.
#include "engine/core/component.hpp"

namespace velmorine {

class GameUIAnchor : public engine::Component {
 public:
  bool right = false;
  bool left = false;
  float ratio = 1;  // screen width / height, taken when first active

  void start() override;
};

}  // namespace velmorine
