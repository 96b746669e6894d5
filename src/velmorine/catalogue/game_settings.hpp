#pragma once
// The player's control type and speed units, persisted as the names of their enumeration members
// ("LRButtons", "KMH") and cached in memory after the first get or set. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmorine {

class GameSettings {
 public:
  enum class controlType : std::int32_t { None = 0, Gyro = 1, LRButtons = 2, SWheel = 3 };
  enum class speedUnits : std::int32_t { None = 0, KMH = 1, MPH = 2 };

  // The driving assists as the player last left them in this run. Not stored: every run of the
  // game starts with all three on, and each race starts with the last race's choice.
  struct Assists {
    bool esp = true;  // steering assist and limit
    bool abs = true;  // brake assist
    bool tc = true;   // traction control
  };
  static Assists assists;

  static controlType currentControlTypeSetting;  // None until loaded
  static speedUnits currentSpeedUnitsSetting;    // None until loaded
  static constexpr float fullyDamageMinForce = 3.5f;

  static controlType getControlType();
  static void setControlType(controlType value);
  static speedUnits getSpeedUnits();
  static void setSpeedUnits(speedUnits value);

  // Any key of the preference store, as text.
  static std::string getPreference(std::string_view name);
  static void setPreference(std::string_view name, std::string_view value);

  static const char* name(controlType value);
  static const char* name(speedUnits value);

  // Test-only: empties both caches and switches the assists on, as at program start.
  static void resetForTests();
};

}  // namespace velmorine
