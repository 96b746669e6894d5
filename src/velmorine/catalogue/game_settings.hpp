#pragma once
// The player's control type and speed units, persisted as the names of their enumeration members
// ("LRButtons", "KMH") and read from the preference store each time (its cache answers). Main
// thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmorine {

class GameSettings {
 public:
  enum class controlType : std::int32_t { None = 0, Gyro = 1, LRButtons = 2, SWheel = 3 };
  enum class speedUnits : std::int32_t { None = 0, KMH = 1, MPH = 2 };

  // The driving assists a race starts with (GameManager keeps the run's choice).
  struct Assists {
    bool esp = true;  // steering assist and limit
    bool abs = true;  // brake assist
    bool tc = true;   // traction control
  };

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
};

}  // namespace velmorine
