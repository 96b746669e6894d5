#pragma once
// The driving-input sampler of a race scene. Once per frame it turns the touches on the display's
// control objects (cast through the "UICamera" camera) and, with tilt steering, the device roll
// into one shared set of input values that the player script, the touch-control visuals and the
// popups read and write directly.
//
// Control names: "GasPedal", "ReversePedal", "HandBrake", "RollLeft" (steer left), "RollRight"
// (steer right), "SteeringWheel" act while a touch rests on them; "ABS", "ESP", "TC", "Pause"
// toggle and "SwitchCamera", "RefreshButton" pulse when a touch begins on them; any other object
// a touch begins on is published in `clickedButton` for one pass.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"

namespace engine {
class Camera;
class GameObject;
struct Touch;
}  // namespace engine

namespace velmorine {

class TiltInput;

class InputManager : public engine::Component {
 public:
  // --- shared input state, one set for the whole program run ---
  static bool gasPedal;
  static bool reversePedal;
  static bool leftButton;   // set by "RollRight": steering target +1 (right)
  static bool rightButton;  // set by "RollLeft": steering target -1 (left)
  static float handBrake;
  static bool esp;
  static bool abs;
  static bool tc;
  static bool switchCamera;  // one-pass pulse
  static bool pause;
  static bool refresh;  // one-pass pulse
  static std::string clickedButton;
  static float roll;  // smoothed steering, -1 full left .. +1 full right
  static float forward;
  static float reverse;

  // Back to the values at program start (tests).
  static void resetSharedState();

  // --- this sampler ---
  float newRoll = 0;
  float rollVelocity = 0;
  engine::Ref<engine::Camera> uiCamera;
  bool steeringWheelActive = false;

  void awake() override;
  void start() override;
  void update() override;  // the sampling pass

  void refreshButtonValues();
  void detectClickOrTouch();
  // `position`: the touch's screen point (pixels, z = 0); `touchID`: its index this frame.
  void touchHold(engine::Vec3 position, int touchID);
  // Device roll in degrees, -180..180, clockwise negative.
  float getGyroRoll();

 private:
  void dragWheel(const engine::GameObject& wheel, engine::Vec3 position,
                 const engine::Touch& touch);
  engine::Ref<TiltInput> tilt_;
};

}  // namespace velmorine
