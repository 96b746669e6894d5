#pragma once
// The game's binding table: which keys and gamepad inputs play which control. The race actions
// (gas, reverse, steering, handbrake, camera, repair, pause) take the player's own keys, stored
// under "KeyBinding_" + the control name as a comma-separated list of key names ("Up,W"); the
// gamepad and the menu keys (arrows / d-pad to move, Enter / A to press, Esc / B to go back) are
// fixed. apply() hands the table to the engine's input; call it at start-up and it is called
// again after every change. Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.hpp"

namespace velmorine {

struct KeyAction {
  const char* control;  // the control the keys play ("GasPedal")
  const char* label;    // what the options page calls it ("Gas")
};

class KeyBindings {
 public:
  // Menu controls (not rebindable).
  static constexpr const char* kMenuUp = "MenuUp";
  static constexpr const char* kMenuDown = "MenuDown";
  static constexpr const char* kMenuLeft = "MenuLeft";
  static constexpr const char* kMenuRight = "MenuRight";
  static constexpr const char* kMenuPress = "MenuPress";
  static constexpr const char* kMenuBack = "MenuBack";

  // The rebindable race actions, in the order the options page lists them.
  static const std::vector<KeyAction>& actions();
  // The keyboard keys that play `control`: the player's stored ones, or the defaults.
  static std::vector<std::string> keysFor(std::string_view control);
  static std::vector<std::string> defaultKeysFor(std::string_view control);
  // Makes `key` the one key of `control` and stores it; the key is taken from any other race
  // action that had it. False (and nothing changes) for an unknown control or an unusable key
  // name (empty, longer than 32 characters, or holding a comma).
  static bool setKey(std::string_view control, std::string_view key);
  // Forgets the player's keys.
  static void resetToDefaults();
  // The whole table in force: race actions, gamepad and menu keys.
  static std::vector<engine::InputBinding> table();
  static void apply();
};

}  // namespace velmorine
