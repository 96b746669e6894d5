#pragma once
// Keys and gamepad buttons play the touch controls: every control the input reports held (Up
// holds "GasPedal", ...) becomes a finger on the control object of that name, down while held.
#include "engine/core/engine_module.hpp"
#include "velmorine/driving/input/control_touches.hpp"

namespace velmorine {

class KeyControlTouches : public engine::EngineModule {
 public:
  static constexpr int kFirstContactId = 1000;
  void onEvents() override;

 private:
  ControlTouches touches_{kFirstContactId};
};

}  // namespace velmorine
