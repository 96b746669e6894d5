#pragma once
// A pulsing marker: each frame the scale covers `scaleSpeed` of the way to the top of the pulse
// (start scale + scaleSize), then back to the start scale, and again.
#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class PositionAnimationScript : public engine::Component {
 public:
  engine::Vec3 scaleSize{0.5f, 0.5f, 0.5f};
  float scaleSpeed = 0.1f;  // fraction of the remaining distance per frame, clamped to 0..1
  bool back = false;        // shrinking toward the start scale
  engine::Vec3 startScale;

  void start() override;
  void update() override;
};

}  // namespace velmorine
