/*
 * Samples touches, keys and tilt into one DriverControls value each frame and copies it to the
 * human player's car. A pass clears the momentary flags, routes touches through a ray cast to
 * named control objects, reads the keys, settles one steering target in newRoll and smooths
 * controls.roll toward it. The order matters, because later sources override earlier ones. Assist
 * toggles are also written to the GameManager, so a new sampler starts with them.
 */
#include "velmorine/driving/input/input_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/math/vec.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/driving/input/control_touches.hpp"
#include "velmorine/driving/input/input_shaping.hpp"
#include "velmorine/driving/input/tilt_input.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/race_session.hpp"
#include "velmorine/services/options_page.hpp"

namespace velmorine {
namespace {
// The assists of the run, which each race starts with and its toggles change.
GameSettings::Assists& runAssists() { return GameManager::instance().assists; }
}  // namespace

// Walks the scene's objects and returns the first live sampler, skipping an object already marked
// destroyed. The cost grows with the scene, so repeated callers should go through linked().
InputManager* InputManager::inScene() {
  for (const auto& object : engine::Engine::instance().activeScene().objects())
    if (auto* sampler = object->getComponent<InputManager>(); sampler && !object->isDestroyed())
      return sampler;
  return nullptr;
}

// The search runs only while the reference is empty. A failed search leaves it empty, so the next
// call tries again.
InputManager* InputManager::linked(engine::Ref<InputManager>& link) {
  if (!link) link = inScene();
  return link.get();
}

void InputManager::awake() {
  // The tilt-sensing component travels with the sampler.
  TiltInput* tilt = gameObject().getComponent<TiltInput>();
  tilt_ = tilt ? tilt : &gameObject().addComponent<TiltInput>();
}

// Without the camera the sampler still runs: touchHold() returns early and keys and tilt go on
// steering. The assists are copied from the run's settings, so a choice made in an earlier race
// carries over.
void InputManager::start() {
  engine::GameObject* cameraObject = engine::GameObject::find("UICamera");
  uiCamera = cameraObject ? cameraObject->getComponent<engine::Camera>() : nullptr;
  if (!uiCamera)
    engine::log::error(
        "InputManager: no camera on a scene object named \"UICamera\"; touch controls are off");
  pause = false;
  const GameSettings::Assists& assists = runAssists();
  controls.esp = assists.esp;
  controls.abs = assists.abs;
  controls.tc = assists.tc;
}

// Clears what lasts for a single pass. newRoll and steeringWheelActive are left alone because
// update() still needs their values from the previous pass.
void InputManager::refreshButtonValues() {
  gasPedal = false;
  reversePedal = false;
  leftButton = false;
  rightButton = false;
  controls.switchCamera = 0;
  controls.refresh = 0;
  clickedButton.clear();
}

void InputManager::update() {
  using CT = GameSettings::controlType;
  const CT type = GameSettings::getControlType();
  refreshButtonValues();
  controls.forward = 0;
  controls.reverse = 0;
  controls.handBrake = 0;
  // steeringWheelActive still tells about the previous pass here. A resting finger therefore keeps
  // its target, and after the finger lifts the target drops to 0 one pass later.
  if (!steeringWheelActive && type == CT::SWheel) newRoll = 0;
  steeringWheelActive = false;
  // Both flags were cleared just above, so with the left/right buttons the target restarts from 0
  // each pass and a held button sets it again below.
  if (!leftButton && !rightButton && type == CT::LRButtons) newRoll = 0;

  // The queued name goes in before the touches are read, so a popup button touched in the same
  // pass replaces it. The clear() is needed because a moved-from string has no specified content.
  if (!queuedButton_.empty()) clickedButton = std::move(queuedButton_);
  queuedButton_.clear();
  // A touch that begins on an overlay (an ad, the options page) belongs to it to the end, and
  // keys go to the overlay while it is up.
  overlay_ = screenOverlayTakesInput();
  detectClickOrTouch();
  if (overlay_)
    keysSteer_ = false;
  else
    readKeys();

  if (gasPedal) controls.forward = 1;
  if (reversePedal) controls.reverse = 1;
  if (leftButton) newRoll = 1;
  if (rightButton) newRoll = -1;
  // Keys replace whatever the buttons or the wheel set. keysSteered_ remembers the last pass, so
  // the release returns the target to 0 once, unless a button or the wheel has taken over.
  if (keysSteer_)
    newRoll = keyRoll_;
  else if (keysSteered_ && !leftButton && !rightButton && !steeringWheelActive)
    newRoll = 0;  // the steering key was let go
  if (engine::Input::gyroEnabled() && type == CT::Gyro && !keysSteer_)
    newRoll = input_shaping::tiltTarget(getGyroRoll());
  keysSteered_ = keysSteer_;

  // Keys steer with the buttons' shaping whatever the control type.
  const CT shaping = keysSteer_ ? CT::LRButtons : type;
  // The smoothing time depends on the target: a held button pulls toward 1 with 0.57 s, and
  // letting go pulls back to 0 with 0.1 s.
  controls.roll =
      engine::smoothDamp(controls.roll, newRoll, rollVelocity,
                         input_shaping::smoothTime(shaping, newRoll), engine::Time::deltaTime());
  deliver();
}

void InputManager::readKeys() {
  using engine::Input;
  // The larger value wins, so a touched handbrake at 1 is not weakened by a half-pressed trigger.
  // A touched gas or reverse pedal is raised to 1 after this call.
  controls.forward = std::max(controls.forward, Input::controlValue("GasPedal"));
  controls.reverse = std::max(controls.reverse, Input::controlValue("ReversePedal"));
  controls.handBrake = std::max(controls.handBrake, Input::controlValue("HandBrake"));
  // Both held steer left, as both buttons do.
  const float left = Input::controlValue("RollLeft");
  const float right = Input::controlValue("RollRight");
  keysSteer_ = left > 0 || right > 0;
  keyRoll_ = left > 0 ? -left : right;

  // One toggle per press: two presses within a frame cancel out, three change the assist once.
  // Pause gets the same result from the parity of its count.
  for (int i = Input::controlPresses("ABS"); i > 0; --i)
    toggleAssist(controls.abs, runAssists().abs);
  for (int i = Input::controlPresses("ESP"); i > 0; --i)
    toggleAssist(controls.esp, runAssists().esp);
  for (int i = Input::controlPresses("TC"); i > 0; --i) toggleAssist(controls.tc, runAssists().tc);
  if (Input::controlPresses("Pause") % 2 == 1) pause = !pause;
  controls.switchCamera += Input::controlPresses("SwitchCamera");
  controls.refresh += Input::controlPresses("RefreshButton");
}

void InputManager::toggleAssist(bool& assist, bool& remembered) {
  assist = !assist;
  remembered = assist;
}

// Copies the whole value, press counts included. The car clears the counts in its own copy after
// acting, while the sampler's are cleared at the next pass. With no car registered the pass is
// simply not delivered.
void InputManager::deliver() {
  if (HumanPlayerScript* car = RaceSession::of(*this).humanPlayerScript.get())
    car->controls() = controls;
}

// A finger that went down under an overlay stays in overlayFingers_ until its Ended phase, even if
// the overlay closes first. Its Ended touch is skipped as well, so lifting it reaches no control.
// A finger already down before the overlay appeared keeps acting.
void InputManager::detectClickOrTouch() {
  const int count = engine::Input::touchCount();
  for (int i = 0; i < count; ++i) {
    const engine::Touch t = engine::Input::touch(i);
    const auto ignored = std::find(overlayFingers_.begin(), overlayFingers_.end(), t.fingerId);
    if (ignored != overlayFingers_.end()) {
      if (t.phase == engine::TouchPhase::Ended) overlayFingers_.erase(ignored);
      continue;
    }
    if (overlay_ && t.phase == engine::TouchPhase::Began) {
      overlayFingers_.push_back(t.fingerId);
      continue;
    }
    touchHold({t.position.x, t.position.y, 0}, i);
  }
}

// Casts the touch's ray anew each pass, so a finger sliding from one pedal to another works the
// one now under it. touchID is an index into this frame's touches, not a finger id, and must not
// be kept across frames.
void InputManager::touchHold(engine::Vec3 position, int touchID) {
  engine::Camera* camera = uiCamera.get();
  if (!camera) return;
  engine::GameObject* hit = raycastControl(*camera, {position.x, position.y});
  if (!hit) return;
  const engine::Touch touch = engine::Input::touch(touchID);
  const std::string& name = hit->name();

  // Toggles and pulses act only in the Began phase; otherwise a resting finger would flip them
  // every frame.
  if (touch.phase == engine::TouchPhase::Began) {
    if (name == "ABS")
      toggleAssist(controls.abs, runAssists().abs);
    else if (name == "ESP")
      toggleAssist(controls.esp, runAssists().esp);
    else if (name == "TC")
      toggleAssist(controls.tc, runAssists().tc);
    else if (name == "SwitchCamera")
      ++controls.switchCamera;
    else if (name == "Pause")
      pause = !pause;
    else if (name == "RefreshButton")
      ++controls.refresh;
    else
      clickedButton = name;
  }

  if (name == "SteeringWheel") {
    steeringWheelActive = true;
    if (touch.phase == engine::TouchPhase::Moved) dragWheel(*hit, position, touch);
  } else if (name == "RollLeft") {
    rightButton = true;
  } else if (name == "RollRight") {
    leftButton = true;
  } else if (name == "HandBrake") {
    controls.handBrake = 1;
  } else if (name == "GasPedal") {
    gasPedal = true;
  } else if (name == "ReversePedal") {
    reversePedal = true;
  }
}

// Starts from the smoothed steering, not the previous target, so the wheel moves on from where the
// car steers now. At roll 0.1, a drag of 5 pixels to the right above the centre gives 0.1 + 5 *
// 0.055 = 0.375; at roll 0.3 the coarse gain gives 1.55, clamped to 1. uiCamera must be set, which
// touchHold() has checked.
void InputManager::dragWheel(const engine::GameObject& wheel, engine::Vec3 position,
                             const engine::Touch& touch) {
  const float wheelHeight = wheel.transform().position().y;
  newRoll = controls.roll;
  const engine::Vec3 p = uiCamera->screenToWorldPoint(position);
  const float k = input_shaping::wheelGain(controls.roll);
  const float dx = touch.deltaPosition.x;
  // Above the centre a rightward drag turns right, below it a leftward one does, as a real wheel.
  if (p.y > wheelHeight)
    newRoll += k * dx;
  else
    newRoll -= k * dx;
  newRoll = engine::clampf(newRoll, -1.0f, 1.0f);
}

float InputManager::getGyroRoll() {
  const TiltInput* tilt = tilt_.get();
  const float r = tilt ? tilt->roll() : engine::Input::gyroRoll();
  return input_shaping::normaliseRoll(r);
}

}  // namespace velmorine
