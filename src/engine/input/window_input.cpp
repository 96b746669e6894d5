/*
 * Translates SDL events into calls on Input. handleEvent() dispatches on the event type: pointer
 * positions are brought to drawable pixels with the sizes from setSizes(), while keys and pad
 * buttons pass through the name functions. It also opens and closes gamepads in pads_, which
 * pollDevices() reads for the axes. mouseDown_ and fingers_ remember the contacts in progress, so
 * later moves and releases reach the same contact id.
 */
#include "engine/input/window_input.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"

namespace engine {
std::string WindowInput::keyInputName(int sdlScancode) {
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sdlScancode));
  return name ? name : "";
}

std::string WindowInput::padButtonInputName(int sdlButton) {
  const char* name =
      SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(sdlButton));
  return name ? std::string("Pad:") + name : "";
}

std::string WindowInput::padAxisName(int sdlAxis) {
  const char* name =
      SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(sdlAxis));
  return name ? std::string("Pad:") + name : "";
}

WindowInput::WindowInput() {
  // Touches arrive as finger events; mouse events synthesised from them would double them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

WindowInput::~WindowInput() {
  for (auto* p : pads_) SDL_GameControllerClose(p);
}

void WindowInput::setSizes(int windowW, int windowH, int drawableW, int drawableH) {
  // Sizes below 1 are raised to 1 because the mouse conversion in handleEvent() divides by the
  // window size.
  windowW_ = float(std::max(1, windowW));
  windowH_ = float(std::max(1, windowH));
  drawableW_ = float(std::max(1, drawableW));
  drawableH_ = float(std::max(1, drawableH));
}

// A known finger keeps its id; a new one takes the lowest free id from 1 up. With ids 1 and 2 in
// use and 1 lifted, the next finger becomes 1 while the other stays 2.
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
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    // In an 800x600 window with a 1600x1200 drawable, (200, 150) becomes x = 200 * 1600 / 800 =
    // 400 and y = 1200 - 150 * 1200 / 600 = 900.
    return Vec2{fx * drawableW_ / windowW_, drawableH_ - fy * drawableH_ / windowH_};
  };
  // SDL reports finger positions as 0..1 fractions of the window, so the drawable size alone is
  // enough here.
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
      // A release counts only while mouseDown_ is set, so one that arrives after a focus loss has
      // already ended the contact is ignored.
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
        mouseDown_ = false;
        // The contact moves to the release point first, since contactUp() takes no position.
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
      // Forgetting the finger frees its id for the next one, so this comes after the contact has
      // ended.
      fingers_.erase(e.tfinger.fingerId);
      break;
    }
    case SDL_KEYDOWN:
      if (!e.key.repeat) Input::inputDown(keyInputName(e.key.keysym.scancode));
      break;
    case SDL_KEYUP: Input::inputUp(keyInputName(e.key.keysym.scancode)); break;
    case SDL_CONTROLLERBUTTONDOWN: Input::inputDown(padButtonInputName(e.cbutton.button)); break;
    case SDL_CONTROLLERBUTTONUP: Input::inputUp(padButtonInputName(e.cbutton.button)); break;
    case SDL_CONTROLLERDEVICEADDED:
      // For this event `which` is a device index; on removal it is an instance id, hence the
      // lookup through the joystick there.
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
          Input::releaseAllInputs();  // nothing the pad held stays down
          // erase() has invalidated the iterator, so the loop must not go on.
          break;
        }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released in another window never report here.
        Input::releaseAllInputs();
        if (mouseDown_) {
          mouseDown_ = false;
          Input::contactUp(0);
        }
      }
      break;
    default: break;
  }
}

void WindowInput::pollDevices() {
  if (pads_.empty()) return;
  for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
    float value = 0;
    for (auto* pad : pads_) {
      // SDL axes run from -32768 to 32767, so a full negative push comes out slightly below -1.
      const float v =
          SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis)) / 32767.0f;
      // Magnitudes are compared but the sign is kept: pads at 0.5 and -0.8 give -0.8. On a tie the
      // earlier pad stays.
      if (std::fabs(v) > std::fabs(value)) value = v;
    }
    Input::setAxis(padAxisName(axis), value);
  }
}

}  // namespace engine
