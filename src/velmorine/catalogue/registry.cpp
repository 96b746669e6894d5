/*
 * Keeps named values in three typed maps for the length of the run and pairs one of them, the
 * selected car, with the preference store. Setters and getters share two templates that work on
 * whichever map they are handed. The selected car is looked up in the cache first, where an empty
 * string counts as no selection.
 */
#include "velmorine/catalogue/registry.hpp"

#include <map>

#include "engine/platform/preferences.hpp"

namespace velmorine {
namespace {

constexpr const char* kPersistedCar = "M_SelectedCarName";
constexpr const char* kCachedCar = "SelectedCarName";

struct Maps {
  std::map<std::string, int, std::less<>> integers;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, std::string, std::less<>> strings;
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
Maps& maps() {
  static Maps m;
  return m;
}

template <class Map, class Value>
void put(Map& map, std::string_view name, Value value) {
  // The transparent std::less<> lets find take the string_view as it is; a std::string key is
  // built only for a new name.
  auto it = map.find(name);
  if (it != map.end())
    it->second = std::move(value);
  else
    map.emplace(std::string(name), std::move(value));
}

template <class Map>
typename Map::mapped_type lookup(const Map& map, std::string_view name) {
  auto it = map.find(name);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}

}  // namespace

engine::Vec3 Registry::vehicleCurrentPosition{};
engine::Quat Registry::cameraRotation{};

void Registry::setInt(std::string_view name, int value) { put(maps().integers, name, value); }
void Registry::setFloat(std::string_view name, float value) { put(maps().floats, name, value); }
void Registry::setString(std::string_view name, std::string_view value) {
  put(maps().strings, name, std::string(value));
}

int Registry::getInt(std::string_view name) { return lookup(maps().integers, name); }
float Registry::getFloat(std::string_view name) { return lookup(maps().floats, name); }
std::string Registry::getString(std::string_view name) { return lookup(maps().strings, name); }

void Registry::setSelectedVehicle(std::string_view carName) {
  engine::Preferences::setString(kPersistedCar, carName);
  setString(kCachedCar, carName);
}

std::string Registry::getSelectedVehicle() {
  std::string cached = getString(kCachedCar);
  if (!cached.empty()) return cached;
  std::string persisted = engine::Preferences::getString(kPersistedCar, "");
  // This also writes the name back to the preferences. An empty name leaves the cache a miss, so
  // the next call reads the preferences again.
  setSelectedVehicle(persisted);
  return persisted;
}

std::string Registry::getSelectedVehicleOrSetDefault(std::string_view defaultName) {
  std::string cached = getString(kCachedCar);
  if (!cached.empty()) return cached;
  setSelectedVehicle(defaultName);
  return std::string(defaultName);
}

std::string Registry::getSelectedVehicleFromRegistry() { return getString(kCachedCar); }

void Registry::resetForTests() {
  maps() = Maps{};
  vehicleCurrentPosition = {};
  cameraRotation = {};
}

}  // namespace velmorine
