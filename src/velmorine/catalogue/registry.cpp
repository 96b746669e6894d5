#include "velmorine/catalogue/registry.hpp"

#include "engine/platform/preferences.hpp"

namespace velmorine {
namespace {

constexpr const char* kPersistedCar = "M_SelectedCarName";

std::string& cachedCar() {
  static std::string name;
  return name;
}

}  // namespace

void Registry::setSelectedVehicle(std::string_view carName) {
  engine::Preferences::setString(kPersistedCar, carName);
  cachedCar() = std::string(carName);
}

std::string Registry::getSelectedVehicle() {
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

void Registry::resetForTests() { cachedCar().clear(); }

}  // namespace velmorine
