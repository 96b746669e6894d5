/*
 * Builds the list of key-to-control bindings that the engine's input is given. The keys of a race
 * action come from its stored list, or from the built-in defaults when there is no usable one; the
 * fixed gamepad and menu bindings follow. setKey and resetToDefaults change the store and then
 * call apply(), which builds the list anew from it, so no second copy of the player's keys is kept
 * here. The control names in defaults() and actions() must agree: the first decides which controls
 * are known, the second which are walked.
 */
#include "velmorine/catalogue/key_bindings.hpp"

#include <algorithm>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"

namespace velmorine {
namespace {

constexpr const char* kPrefix = "KeyBinding_";
constexpr std::size_t kLongestKeyName = 32;

struct DefaultKeys {
  const char* control;
  std::vector<const char*> keys;
};

const std::vector<DefaultKeys>& defaults() {
  static const std::vector<DefaultKeys> table = {
      {"GasPedal", {"Up", "W"}},     {"ReversePedal", {"Down", "S"}}, {"RollLeft", {"Left", "A"}},
      {"RollRight", {"Right", "D"}}, {"HandBrake", {"Space"}},        {"SwitchCamera", {"C"}},
      {"RefreshButton", {"R"}},      {"Pause", {"Escape", "P"}},
  };
  return table;
}

// The gamepad and the menu keys: not the player's to change.
const std::vector<engine::InputBinding>& fixedBindings() {
  static const std::vector<engine::InputBinding> table = {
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
      {"Up", KeyBindings::kMenuUp},
      {"Pad:dpup", KeyBindings::kMenuUp},
      {"Pad:lefty-", KeyBindings::kMenuUp},
      {"Down", KeyBindings::kMenuDown},
      {"Pad:dpdown", KeyBindings::kMenuDown},
      {"Pad:lefty+", KeyBindings::kMenuDown},
      {"Left", KeyBindings::kMenuLeft},
      {"Pad:dpleft", KeyBindings::kMenuLeft},
      {"Pad:leftx-", KeyBindings::kMenuLeft},
      {"Right", KeyBindings::kMenuRight},
      {"Pad:dpright", KeyBindings::kMenuRight},
      {"Pad:leftx+", KeyBindings::kMenuRight},
      {"Return", KeyBindings::kMenuPress},
      {"Keypad Enter", KeyBindings::kMenuPress},
      {"Pad:a", KeyBindings::kMenuPress},
      {"Escape", KeyBindings::kMenuBack},
      {"Backspace", KeyBindings::kMenuBack},
      {"Pad:b", KeyBindings::kMenuBack},
  };
  return table;
}

const DefaultKeys* defaultsOf(std::string_view control) {
  for (const DefaultKeys& d : defaults())
    if (control == d.control) return &d;
  return nullptr;
}

// A comma inside a name would split it in two when the stored list is read back. A name of exactly
// 32 characters still passes.
bool usableKeyName(std::string_view key) {
  return !key.empty() && key.size() <= kLongestKeyName && key.find(',') == std::string_view::npos;
}

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // "Up,W" has size 4: the first pass takes "Up" and moves start to 3, the second finds no comma,
  // takes "W" and moves start to 5. The <= lets a trailing comma yield a last empty name, which
  // keysFor then rejects.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    out.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// An empty list gives "", which keysFor reads back as an action without keys, not as a missing
// entry.
std::string join(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : ",") + k;
  return out;
}

}  // namespace

const std::vector<KeyAction>& KeyBindings::actions() {
  static const std::vector<KeyAction> list = {
      {"GasPedal", "Gas"},
      {"ReversePedal", "Brake / reverse"},
      {"RollLeft", "Steer left"},
      {"RollRight", "Steer right"},
      {"HandBrake", "Handbrake"},
      {"SwitchCamera", "Camera view"},
      {"RefreshButton", "Back on the road"},
      {"Pause", "Pause"},
  };
  return list;
}

std::vector<std::string> KeyBindings::defaultKeysFor(std::string_view control) {
  const DefaultKeys* d = defaultsOf(control);
  if (!d) return {};
  return {d->keys.begin(), d->keys.end()};
}

// A stored list with an unusable name (the game never writes one) counts as no list: the
// defaults apply, and the problem is logged.
std::vector<std::string> KeyBindings::keysFor(std::string_view control) {
  const std::string key = kPrefix + std::string(control);
  if (!defaultsOf(control) || !engine::Preferences::hasKey(key)) return defaultKeysFor(control);
  const std::string stored = engine::Preferences::getString(key, "");
  if (stored.empty()) return {};  // every key was given to other actions
  std::vector<std::string> keys = split(stored);
  // One bad name rejects the whole list: "Up,,Q" holds an empty name, so GasPedal gets Up and W
  // again.
  if (std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return usableKeyName(k); }))
    return keys;
  engine::log::warning("Preference \"" + key + "\" holds \"" + stored +
                       "\", which is no list of key names; using the default keys");
  return defaultKeysFor(control);
}

// With nothing stored, giving "W" to HandBrake stores "Up" for GasPedal, whose defaults were Up
// and W, and then "W" for HandBrake, which loses Space.
bool KeyBindings::setKey(std::string_view control, std::string_view key) {
  if (!defaultsOf(control) || !usableKeyName(key)) return false;
  for (const KeyAction& a : actions()) {
    // This action's own list is replaced as a whole after the loop, so there is nothing to take
    // from it.
    if (control == a.control) continue;
    std::vector<std::string> keys = keysFor(a.control);
    const auto taken = std::remove(keys.begin(), keys.end(), key);
    // Actions that did not hold the key are not written, so those still on their defaults stay
    // without a stored entry.
    if (taken == keys.end()) continue;
    keys.erase(taken, keys.end());
    engine::Preferences::setString(kPrefix + std::string(a.control), join(keys));
  }
  engine::Preferences::setString(kPrefix + std::string(control), key);
  apply();
  return true;
}

void KeyBindings::resetToDefaults() {
  // Deleting, rather than storing "", is what brings the defaults back: keysFor uses them when the
  // entry is missing.
  for (const KeyAction& a : actions())
    engine::Preferences::deleteKey(kPrefix + std::string(a.control));
  apply();
}

std::vector<engine::InputBinding> KeyBindings::table() {
  std::vector<engine::InputBinding> out;
  for (const KeyAction& a : actions())
    for (const std::string& k : keysFor(a.control)) out.push_back({k, a.control});
  const auto& fixed = fixedBindings();
  // A key can appear twice in the result: "Up" is a default of GasPedal and also a fixed MenuUp
  // key, and setKey does not compare against the fixed ones.
  out.insert(out.end(), fixed.begin(), fixed.end());
  return out;
}

void KeyBindings::apply() { engine::Input::setBindings(table()); }

}  // namespace velmorine
