#pragma once
// Shows the on-screen steering group that fits the control type: the steering-button group for
// LRButtons, the wheel group for SWheel, neither for Gyro (tilt needs no control) or None. The
// type is taken when first active and compared again every 40th frame, so a change made in the
// pause popup shows within 40 frames, frozen time or not.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "velmorine/catalogue/game_settings.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class ControlTypeSwitcher : public engine::Component {
 public:
  static constexpr int kCheckFrames = 40;

  GameSettings::controlType currentControlType = GameSettings::controlType::None;
  engine::Ref<engine::GameObject> steeringWheel;     // the wheel group
  engine::Ref<engine::GameObject> leftRightButtons;  // the steering-button group
  int frameCounter = 0;

  void start() override;
  void update() override;
  void refreshControls();
};

}  // namespace velmorine
