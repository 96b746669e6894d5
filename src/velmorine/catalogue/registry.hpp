#pragma once
// The one facade over the preference store and the in-memory values one component publishes and
// another reads within the run (the car's speed for the gauge, the wreck flag, the selected car).
// The three maps are separate: a name set as an integer is not found by getString or getFloat.
// Nothing in them is persisted. Main thread only.
#include <string>
#include <string_view>

#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class Registry {
 public:
  // Written each frame by the human player script, read by the guidance arrow.
  static engine::Vec3 vehicleCurrentPosition;
  static engine::Quat cameraRotation;

  static void setInt(std::string_view name, int value);
  static void setFloat(std::string_view name, float value);
  static void setString(std::string_view name, std::string_view value);
  // The stored value, or 0 / "" when that map has no such name.
  static int getInt(std::string_view name);
  static float getFloat(std::string_view name);
  static std::string getString(std::string_view name);

  // Persists carName under "M_SelectedCarName" and caches it under "SelectedCarName".
  static void setSelectedVehicle(std::string_view carName);
  // The cached name; on a cache miss the persisted name (default ""), which then fills the cache.
  static std::string getSelectedVehicle();
  // The cached name; on a cache miss defaultName becomes the selected car (the persisted name is
  // not consulted) and is returned.
  static std::string getSelectedVehicleOrSetDefault(std::string_view defaultName);
  // The cached name only.
  static std::string getSelectedVehicleFromRegistry();

  // Test-only: empties the maps and the two vectors, as at program start.
  static void resetForTests();
};

}  // namespace velmorine
