#pragma once
// The nine cars, built into the program. A car is unlocked whenever the player's total stars are
// at least its minStarsToUnlock; unlocking is never stored.
#include <map>
#include <string>
#include <string_view>

#include "velmorine/catalogue/ordered_map.hpp"
#include "velmorine/catalogue/vehicle.hpp"

namespace velmorine {

class Vehicles {
 public:
  static Vehicles& instance();

  // The car of that name, or null. Pointers stay valid for the whole run.
  const Vehicle* getByName(std::string_view name) const;
  // The car at that index (0..8), or null.
  const Vehicle* getByIndex(int index) const;
  // The first car, in catalogue order, whose threshold lies in (starsBefore, starsAfter]; null
  // when a win from starsBefore to starsAfter unlocks nothing.
  const Vehicle* getUnlockedVehicle(int starsBefore, int starsAfter) const;
  const OrderedMap<std::string, Vehicle>& getLevels() const { return vehicles; }

 private:
  Vehicles();
  void createVehicleNameMap();

  OrderedMap<std::string, Vehicle> vehicles;
  std::map<int, std::string> vehicleNameMap;
};

}  // namespace velmorine
