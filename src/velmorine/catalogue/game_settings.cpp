#include "velmorine/catalogue/game_settings.hpp"

#include <optional>
#include <string>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"

namespace velmorine {
namespace {

constexpr const char* kControlKey = "ControlType";
constexpr const char* kUnitsKey = "SpeedUnits";

// Has to mirror name(controlType): a member added there but not here would be saved and then
// rejected when it is next loaded. The match is exact, so "gyro" gives nullopt, and so does
// "None".
std::optional<GameSettings::controlType> parseControl(std::string_view text) {
  using C = GameSettings::controlType;
  if (text == "Gyro") return C::Gyro;
  if (text == "LRButtons") return C::LRButtons;
  if (text == "SWheel") return C::SWheel;
  return std::nullopt;
}

std::optional<GameSettings::speedUnits> parseUnits(std::string_view text) {
  using U = GameSettings::speedUnits;
  if (text == "KMH") return U::KMH;
  if (text == "MPH") return U::MPH;
  return std::nullopt;
}

// Only logs. The caller applies the default itself, so the fallback text must name the same member
// that the caller then sets.
void reportUnknown(const char* key, const std::string& text, const char* fallback) {
  engine::log::warning("Preference \"" + std::string(key) + "\" holds \"" + text +
                       "\", which is no setting; using " + fallback);
}

}  // namespace

const char* GameSettings::name(controlType value) {
  switch (value) {
    case controlType::Gyro: return "Gyro";
    case controlType::LRButtons: return "LRButtons";
    case controlType::SWheel: return "SWheel";
    case controlType::None: break;
  }
  // Reached for None and for a number cast to the type that matches no member, so the result is
  // never null.
  return "None";
}

const char* GameSettings::name(speedUnits value) {
  switch (value) {
    case speedUnits::KMH: return "KMH";
    case speedUnits::MPH: return "MPH";
    case speedUnits::None: break;
  }
  return "None";
}

void GameSettings::setControlType(controlType value) {
  engine::Preferences::setString(kControlKey, name(value));
}

// A stored text that names no member (the game never writes one; "None" included, since it
// means no choice) is treated like a missing key: the default is applied and written back,
// so the store holds a valid name again. The problem is logged once, when the text is read.
GameSettings::controlType GameSettings::getControlType() {
  std::string stored = engine::Preferences::getString(kControlKey, "");
  if (!stored.empty()) {
    if (auto parsed = parseControl(stored)) return *parsed;
    reportUnknown(kControlKey, stored, "LRButtons");
  }
  setControlType(controlType::LRButtons);
  return controlType::LRButtons;
}

void GameSettings::setSpeedUnits(speedUnits value) {
  engine::Preferences::setString(kUnitsKey, name(value));
}

GameSettings::speedUnits GameSettings::getSpeedUnits() {
  std::string stored = engine::Preferences::getString(kUnitsKey, "");
  if (!stored.empty()) {
    if (auto parsed = parseUnits(stored)) return *parsed;
    reportUnknown(kUnitsKey, stored, "KMH");
  }
  setSpeedUnits(speedUnits::KMH);
  return speedUnits::KMH;
}

std::string GameSettings::getPreference(std::string_view name) {
  return engine::Preferences::getString(name, "");
}

// Writes past the caches: "MPH" stored here under "SpeedUnits" is not seen by getSpeedUnits while
// a unit is cached.
void GameSettings::setPreference(std::string_view name, std::string_view value) {
  engine::Preferences::setString(name, value);
}

}  // namespace velmorine
