#pragma once
// Slides a showroom model in from below its resting place ("show") or back out ("hide"), a
// fraction of the remaining way each physics step.
#include <string>

#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class MenuSlideEffect : public engine::Component {
 public:
  engine::Vec3 startPosition;  // resting world position; zero = take it at creation
  engine::Vec3 moveVector{0, 10, 0};
  float speed = 0.1f;
  std::string command;  // "show", "hide" or empty

  void awake() override;
  void fixedUpdate() override;
  void show();
  void hide();
};

}  // namespace velmorine
