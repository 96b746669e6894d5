#include "engine/input/window_input.hpp"

#include <SDL.h>

#include <set>
#include <string>

#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

constexpr float kAxisThreshold = 0.35f;

bool padInputHeld(SDL_GameController* pad, std::string_view input) {
  std::string name(input.substr(4));
  bool positive = !name.empty() && name.back() == '+';
  bool negative = !name.empty() && name.back() == '-';
  if (positive || negative) {
    name.pop_back();
    SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis == SDL_CONTROLLER_AXIS_INVALID) return false;
    float v = SDL_GameControllerGetAxis(pad, axis) / 32767.0f;
    return positive ? v > kAxisThreshold : v < -kAxisThreshold;
  }
  SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
  return b != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(pad, b);
}

}  // namespace

const std::vector<ControlBinding>& WindowInput::controlBindings() {
  static const std::vector<ControlBinding> bindings = {
      {"Up", "GasPedal"},
      {"W", "GasPedal"},
      {"Down", "ReversePedal"},
      {"S", "ReversePedal"},
      {"Left", "RollLeft"},
      {"A", "RollLeft"},
      {"Right", "RollRight"},
      {"D", "RollRight"},
      {"Space", "HandBrake"},
      {"C", "SwitchCamera"},
      {"R", "RefreshButton"},
      {"Escape", "Pause"},
      {"P", "Pause"},
      {"Pad:a", "GasPedal"},
      {"Pad:righttrigger+", "GasPedal"},
      {"Pad:b", "ReversePedal"},
      {"Pad:lefttrigger+", "ReversePedal"},
      {"Pad:dpleft", "RollLeft"},
      {"Pad:leftx-", "RollLeft"},
      {"Pad:dpright", "RollRight"},
      {"Pad:leftx+", "RollRight"},
      {"Pad:x", "HandBrake"},
      {"Pad:y", "SwitchCamera"},
      {"Pad:back", "RefreshButton"},
      {"Pad:start", "Pause"},
  };
  return bindings;
}

std::string_view WindowInput::controlForKey(std::string_view keyName) {
  for (const auto& b : controlBindings())
    if (b.input == keyName) return b.control;
  return {};
}

WindowInput::WindowInput() {
  // Touches arrive as finger events; mouse events synthesised from them would double them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

WindowInput::~WindowInput() {
  for (auto* p : pads_) SDL_GameControllerClose(p);
}

void WindowInput::setSizes(int windowW, int windowH, int drawableW, int drawableH) {
  windowW_ = float(std::max(1, windowW));
  windowH_ = float(std::max(1, windowH));
  drawableW_ = float(std::max(1, drawableW));
  drawableH_ = float(std::max(1, drawableH));
}

int WindowInput::idForFinger(std::int64_t sdlFinger) {
  if (auto it = fingers_.find(sdlFinger); it != fingers_.end()) return it->second;
  std::set<int> used;
  for (auto& [f, id] : fingers_) used.insert(id);
  int id = 1;
  while (used.count(id)) ++id;
  fingers_[sdlFinger] = id;
  return id;
}

void WindowInput::handleEvent(const SDL_Event& e) {
  // Mouse positions are in window points, y down; touches want pixels with y up.
  auto mousePos = [&](int x, int y) {
    return Vec2{x * drawableW_ / windowW_, drawableH_ - y * drawableH_ / windowH_};
  };
  auto fingerPos = [&](float nx, float ny) { return Vec2{nx * drawableW_, (1 - ny) * drawableH_}; };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        mouseDown_ = true;
        Input::contactDown(0, mousePos(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
        Input::contactMove(0, mousePos(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
        mouseDown_ = false;
        Input::contactMove(0, mousePos(e.button.x, e.button.y));
        Input::contactUp(0);
      }
      break;
    case SDL_FINGERDOWN:
      Input::contactDown(idForFinger(e.tfinger.fingerId), fingerPos(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      Input::contactMove(idForFinger(e.tfinger.fingerId), fingerPos(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP: {
      int id = idForFinger(e.tfinger.fingerId);
      Input::contactMove(id, fingerPos(e.tfinger.x, e.tfinger.y));
      Input::contactUp(id);
      fingers_.erase(e.tfinger.fingerId);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_IsGameController(e.cdevice.which)) {
        if (auto* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          pads_.push_back(pad);
          log::info(std::string("Gamepad connected: ") + SDL_GameControllerName(pad));
        }
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = pads_.begin(); it != pads_.end(); ++it)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
          SDL_GameControllerClose(*it);
          pads_.erase(it);
          break;
        }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
        mouseDown_ = false;
        Input::contactUp(0);
      }
      break;
    default: break;
  }
}

void WindowInput::pollDevices() {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  std::set<std::string_view> held;
  for (const auto& b : controlBindings()) {
    if (b.input.starts_with("Pad:")) {
      for (auto* pad : pads_)
        if (padInputHeld(pad, b.input)) held.insert(b.control);
      continue;
    }
    SDL_Scancode sc = SDL_GetScancodeFromName(std::string(b.input).c_str());
    if (sc != SDL_SCANCODE_UNKNOWN && keys && keys[sc]) held.insert(b.control);
  }
  for (const auto& b : controlBindings())
    Input::setControlHeld(b.control, held.count(b.control) > 0);
}

}  // namespace engine
