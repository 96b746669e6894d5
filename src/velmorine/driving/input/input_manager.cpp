#include "velmorine/driving/input/input_manager.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/math/vec.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/driving/input/control_touches.hpp"
#include "velmorine/driving/input/input_shaping.hpp"
#include "velmorine/driving/input/tilt_input.hpp"

namespace velmorine {

bool InputManager::gasPedal = false;
bool InputManager::reversePedal = false;
bool InputManager::leftButton = false;
bool InputManager::rightButton = false;
float InputManager::handBrake = 0;
bool InputManager::esp = true;
bool InputManager::abs = true;
bool InputManager::tc = true;
bool InputManager::switchCamera = false;
bool InputManager::pause = false;
bool InputManager::refresh = false;
std::string InputManager::clickedButton;
float InputManager::roll = 0;
float InputManager::forward = 0;
float InputManager::reverse = 0;

void InputManager::resetSharedState() {
  gasPedal = reversePedal = leftButton = rightButton = false;
  handBrake = 0;
  esp = abs = tc = true;
  switchCamera = pause = refresh = false;
  clickedButton.clear();
  roll = forward = reverse = 0;
}

void InputManager::awake() {
  // The tilt-sensing component travels with the sampler.
  TiltInput* tilt = gameObject().getComponent<TiltInput>();
  tilt_ = tilt ? tilt : &gameObject().addComponent<TiltInput>();
}

void InputManager::start() {
  engine::GameObject* cameraObject = engine::GameObject::find("UICamera");
  uiCamera = cameraObject ? cameraObject->getComponent<engine::Camera>() : nullptr;
  if (!uiCamera)
    engine::log::error(
        "InputManager: no camera on a scene object named \"UICamera\"; touch controls are off");
  pause = false;
}

void InputManager::refreshButtonValues() {
  gasPedal = false;
  reversePedal = false;
  leftButton = false;
  rightButton = false;
  switchCamera = false;
  refresh = false;
  clickedButton.clear();
}

void InputManager::update() {
  const GameSettings::controlType type = GameSettings::getControlType();
  refreshButtonValues();
  forward = 0;
  reverse = 0;
  handBrake = 0;
  if (!steeringWheelActive && type == GameSettings::controlType::SWheel) newRoll = 0;
  steeringWheelActive = false;
  if (!leftButton && !rightButton && type == GameSettings::controlType::LRButtons) newRoll = 0;

  detectClickOrTouch();

  if (gasPedal) forward = 1;
  if (reversePedal) reverse = 1;
  if (leftButton) newRoll = 1;
  if (rightButton) newRoll = -1;
  if (engine::Input::gyroEnabled() && type == GameSettings::controlType::Gyro)
    newRoll = input_shaping::tiltTarget(getGyroRoll());

  roll = engine::smoothDamp(roll, newRoll, rollVelocity, input_shaping::smoothTime(type, newRoll),
                            engine::Time::deltaTime());
}

void InputManager::detectClickOrTouch() {
  const int count = engine::Input::touchCount();
  for (int i = 0; i < count; ++i) {
    const engine::Vec2 p = engine::Input::touch(i).position;
    touchHold({p.x, p.y, 0}, i);
  }
}

void InputManager::touchHold(engine::Vec3 position, int touchID) {
  engine::Camera* camera = uiCamera.get();
  if (!camera) return;
  engine::GameObject* hit = raycastControl(*camera, {position.x, position.y});
  if (!hit) return;
  const engine::Touch touch = engine::Input::touch(touchID);
  const std::string& name = hit->name();

  if (touch.phase == engine::TouchPhase::Began) {
    if (name == "ABS")
      abs = !abs;
    else if (name == "ESP")
      esp = !esp;
    else if (name == "TC")
      tc = !tc;
    else if (name == "SwitchCamera")
      switchCamera = true;
    else if (name == "Pause")
      pause = !pause;
    else if (name == "RefreshButton")
      refresh = true;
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
    handBrake = 1;
  } else if (name == "GasPedal") {
    gasPedal = true;
  } else if (name == "ReversePedal") {
    reversePedal = true;
  }
}

void InputManager::dragWheel(const engine::GameObject& wheel, engine::Vec3 position,
                             const engine::Touch& touch) {
  const float wheelHeight = wheel.transform().position().y;
  newRoll = roll;
  const engine::Vec3 p = uiCamera->screenToWorldPoint(position);
  const float k = input_shaping::wheelGain(roll);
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
