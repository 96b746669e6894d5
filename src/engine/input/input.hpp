#pragma once
// The player's input as the game reads it: touches with phases, the tilt roll angle, and a set of
// named controls held by keys or gamepad buttons. Backends feed raw contacts and states at any
// time; Input::beginFrame() (run once per frame by InputModule::onInput) turns them into the
// frame's touch list, so every reader in a frame sees the same touches.
//
// Feeding functions double as the scripted backend: tests and headless runs call them directly.
//
// Touch phases: a new contact is Began in the first frame it is seen (with no movement), then
// Moved when its position changed since the previous frame or Stationary when not, and Ended in
// the frame after it was lifted; a contact pressed and lifted between two frames still reports
// Began, then Ended. Positions are pixels with the origin at the bottom-left of the screen.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;       // pixels, origin bottom-left
  Vec2 deltaPosition;  // movement since the previous frame, pixels
};

class Input {
 public:
  // --- reading (game side) ---
  static int touchCount();
  // The touch at `index` (0 .. touchCount()-1); out of range logs and gives a default touch.
  static Touch touch(int index);
  // Tilt roll in degrees (tilting the device clockwise as the player sees it is negative).
  static float gyroRoll();
  static bool gyroEnabled();
  // Named controls ("GasPedal", "Pause", ...) held by a key, button or script this frame.
  static bool controlHeld(std::string_view name);
  // Held this frame and not in the previous one.
  static bool controlPressed(std::string_view name);
  static const std::vector<std::string>& heldControls();
  static const std::vector<std::string>& pressedControls();

  // --- feeding (backends, scripts) ---
  // A finger (or the mouse, or a script) touches the screen; an id already down just moves.
  static void contactDown(int fingerId, Vec2 position);
  static void contactMove(int fingerId, Vec2 position);
  // The finger is lifted; the touch reports Ended at the next frame. Unknown ids are ignored.
  static void contactUp(int fingerId);
  static void setGyroRoll(float degrees);
  static void setGyroEnabled(bool enabled);
  static void setControlHeld(std::string_view name, bool held);
  static void releaseAllControls();

  // --- engine side ---
  static void beginFrame();
  // Forgets every contact, control and tilt (tests; a backend switch).
  static void reset();
};

}  // namespace engine
