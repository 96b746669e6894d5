#pragma once
// The driving-input sampler of a race scene: the player's controller. Once per frame it turns the
// touches on the display's control objects (cast through the "UICamera" camera), the keys and
// gamepad (the controls of the binding table, see KeyBindings) and, with tilt steering, the device
// roll into the player's car controls (DriverControls), and hands them to the player's car. It
// also keeps the race's pause switch and publishes the popup button touched in this pass.
//
// Control names: "GasPedal", "ReversePedal", "HandBrake", "RollLeft" (steer left), "RollRight"
// (steer right), "SteeringWheel" act while a touch rests on them; "ABS", "ESP", "TC", "Pause"
// toggle and "SwitchCamera", "RefreshButton" pulse when a touch begins on them; any other object
// a touch begins on is published in `clickedButton` for one pass.
//
// Keys and sticks play the same controls by name in every control type: gas, reverse and
// handbrake directly, steering with the target and smoothing the left/right buttons get (a stick
// gives a partial target), and every press of a toggle or pulse key acts once, however short.
// While a steering key is held it wins over tilt; released, the target returns to 0.
//
// While an overlay takes the input (an ad, the options page; see screenOverlayTakesInput) keys
// are not read, and a touch that begins then is ignored until its finger lifts, so the tap that
// closes an ad presses nothing under it.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"
#include "velmorine/race/driver_controls.hpp"

namespace engine {
class Camera;
class GameObject;
struct Touch;
}  // namespace engine

namespace velmorine {

class TiltInput;

class InputManager : public engine::Component {
 public:
  // The sampler of the active scene, or null.
  static InputManager* inScene();
  // The sampler `link` refers to, looked up in the active scene while it refers to none.
  static InputManager* linked(engine::Ref<InputManager>& link);

  // --- what the pass produces ---
  DriverControls controls;    // the player's car controls (assists start as last left)
  bool pause = false;         // the race is paused; cleared when the sampler starts
  std::string clickedButton;  // popup button pressed in this pass, or ""

  // --- this pass's touch routing ---
  bool gasPedal = false;
  bool reversePedal = false;
  bool leftButton = false;   // set by "RollRight": steering target +1 (right)
  bool rightButton = false;  // set by "RollLeft": steering target -1 (left)

  // --- the sampler's own state ---
  float newRoll = 0;
  float rollVelocity = 0;
  engine::Ref<engine::Camera> uiCamera;
  bool steeringWheelActive = false;

  void awake() override;
  void start() override;
  void update() override;  // the sampling pass

  // Publishes `name` in `clickedButton` for the next pass, as if a touch began on it (a popup
  // button pressed with the keyboard or gamepad).
  void pressButton(std::string name) { queuedButton_ = std::move(name); }

  void refreshButtonValues();
  void detectClickOrTouch();
  // `position`: the touch's screen point (pixels, z = 0); `touchID`: its index this frame.
  void touchHold(engine::Vec3 position, int touchID);
  // Device roll in degrees, -180..180, clockwise negative.
  float getGyroRoll();

 private:
  void readKeys();
  void toggleAssist(bool& assist, bool& remembered);
  void deliver();
  void dragWheel(const engine::GameObject& wheel, engine::Vec3 position,
                 const engine::Touch& touch);
  engine::Ref<TiltInput> tilt_;
  std::string queuedButton_;
  bool overlay_ = false;             // an overlay takes the input in this pass
  std::vector<int> overlayFingers_;  // touches that began on an overlay
  // Key and stick steering of this pass (0 when none) and whether keys steered the last pass.
  float keyRoll_ = 0;
  bool keysSteer_ = false;
  bool keysSteered_ = false;
};

}  // namespace velmorine
