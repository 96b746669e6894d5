#pragma once
// The player's input as the game reads it: touches with phases, the tilt roll angle, and named
// controls played by keys, gamepad buttons and sticks. Backends feed raw contacts, key edges and
// axis values at any time; Input::beginFrame() (run once per frame by InputModule::onInput) turns
// them into the frame's touches and controls, so every reader in a frame sees the same input.
//
// Feeding functions double as the scripted backend: tests and headless runs call them directly.
//
// Controls. The game names its controls and gives the binding table (setBindings): which raw
// input plays which control. Raw inputs are named by the backend: keys by their key name ("Up",
// "W", "Space", "Return"), gamepad buttons "Pad:a", "Pad:start", stick and trigger halves
// "Pad:leftx-", "Pad:righttrigger+". One input may play several controls and one control may be
// played by several inputs. For each frame a control is
//   - held when a bound input is down at the frame's start or went down at any moment since the
//     previous frame, so a tap shorter than a frame still holds it for one frame;
//   - pressed (controlPresses) as many times as bound inputs went down since the previous frame:
//     no press is lost, however short;
//   - valued (controlValue) 0..1: 1 for a key or button, the stick's travel past its dead zone.
// Controls can also be held directly by name (setControlHeld), for scripts and tests.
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

struct InputBinding {
  std::string input;    // raw input name: "Up", "Pad:a", "Pad:leftx-"
  std::string control;  // the game's control name
  bool operator==(const InputBinding&) const = default;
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
  // Named controls held by a key, button, stick or script this frame (see above).
  static bool controlHeld(std::string_view name);
  // Times the control went down since the previous frame.
  static int controlPresses(std::string_view name);
  static bool controlPressed(std::string_view name) { return controlPresses(name) > 0; }
  // 0 when not held; 1 for keys and buttons; a stick's travel past the dead zone, 0..1.
  static float controlValue(std::string_view name);
  static const std::vector<std::string>& heldControls();
  // Raw inputs that went down since the previous frame, in order (a binding being changed
  // waits for the next one).
  static const std::vector<std::string>& pressedInputs();

  // --- the binding table (the game's) ---
  static void setBindings(std::vector<InputBinding> bindings);
  static const std::vector<InputBinding>& bindings();

  // --- feeding (backends, scripts) ---
  // A finger (or the mouse, or a script) touches the screen; an id already down just moves.
  static void contactDown(int fingerId, Vec2 position);
  static void contactMove(int fingerId, Vec2 position);
  // The finger is lifted; the touch reports Ended at the next frame. Unknown ids are ignored.
  static void contactUp(int fingerId);
  static void setGyroRoll(float degrees);
  static void setGyroEnabled(bool enabled);
  // A raw input (key, button, stick half) goes down or up. Repeats of a down input are ignored.
  static void inputDown(std::string_view input);
  static void inputUp(std::string_view input);
  // A stick or trigger axis ("Pad:leftx", "Pad:righttrigger"), -1..1; its halves "Pad:leftx-"
  // and "Pad:leftx+" go down past kAxisPress and up again below kAxisRelease.
  static void setAxis(std::string_view axis, float value);
  static constexpr float kAxisDeadZone = 0.2f;
  static constexpr float kAxisPress = 0.3f;
  static constexpr float kAxisRelease = 0.25f;
  // Every raw input goes up (the window lost the focus; a device went away).
  static void releaseAllInputs();
  // Holds a control directly by name, bypassing the bindings.
  static void setControlHeld(std::string_view name, bool held);

  // --- engine side ---
  static void beginFrame();
  // Forgets every contact, input, control and tilt (tests; a backend switch). The binding table
  // stays.
  static void reset();
};

}  // namespace engine
