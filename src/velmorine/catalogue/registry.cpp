/*
 * Selecting a car writes the preference store and the run's cache together, while lookups try the
 * cache first.
 */
#include "velmorine/catalogue/registry.hpp"

#include <memory>
#include <string>

#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/run_slot.hpp"

namespace velmorine {
namespace {

constexpr const char* kPersistedCar = "M_SelectedCarName";

struct SelectedCar {
  std::string name;
};

std::string& cachedCar() {
  // The slot comes back by reference, so the object made here stays for later calls, and after an
  // engine reset the name starts blank again.
  auto& slot = runSlot<SelectedCar>();
  if (!slot) slot = std::make_unique<SelectedCar>();
  return slot->name;
}

}  // namespace

void Registry::setSelectedVehicle(std::string_view carName) {
  engine::Preferences::setString(kPersistedCar, carName);
  cachedCar() = std::string(carName);
}

std::string Registry::getSelectedVehicle() {
  // An empty cached name counts as a miss, so a blank selection is looked up again on the next
  // call.
  if (!cachedCar().empty()) return cachedCar();
  std::string persisted = engine::Preferences::getString(kPersistedCar, "");
  setSelectedVehicle(persisted);
  return persisted;
}

std::string Registry::getSelectedVehicleOrSetDefault(std::string_view defaultName) {
  if (!cachedCar().empty()) return cachedCar();
  setSelectedVehicle(defaultName);
  return std::string(defaultName);
}

std::string Registry::getSelectedVehicleFromRegistry() { return cachedCar(); }

}  // namespace velmorine
