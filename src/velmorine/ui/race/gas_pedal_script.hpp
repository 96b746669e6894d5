#pragma once
// The gas pedal's press feedback: while the gas is down (the player's gas at 1) the pedal
// shows at 0.8 of its authored local scale, otherwise at the authored scale; the change is
// immediate.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class InputManager;

class GasPedalScript : public engine::Component {
 public:
  engine::Vec3 scale{1, 1, 1};  // the authored local scale, stored when first active

  void start() override;
  void update() override;

 private:
  engine::Ref<InputManager> input_;
};

}  // namespace velmorine
