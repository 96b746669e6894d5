#pragma once
// The selected car: persisted in the preference store, cached in memory for the run (until the
// engine is reset). The race's in-memory values (what the gauge and the guidance show) are
// fields of the RaceSession. Main thread only.
#include <string>
#include <string_view>

namespace velmorine {

class Registry {
 public:
  // Persists carName under "M_SelectedCarName" and caches it.
  static void setSelectedVehicle(std::string_view carName);
  // The cached name; on a cache miss the persisted name (default ""), which then fills the cache.
  static std::string getSelectedVehicle();
  // The cached name; on a cache miss defaultName becomes the selected car (the persisted name is
  // not consulted) and is returned.
  static std::string getSelectedVehicleOrSetDefault(std::string_view defaultName);
  // The cached name only.
  static std::string getSelectedVehicleFromRegistry();
};

}  // namespace velmorine
