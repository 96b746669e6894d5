/*
 * Turns a constant table into the car catalogue once, on first use, and answers lookups by name,
 * by position and by star total. The constructor fills a map keyed by name and then numbers its
 * entries, so a lookup by index goes from index to name to car. The pointers handed out point into
 * that map, which nothing changes after construction.
 */
#include "velmorine/catalogue/vehicles.hpp"

namespace velmorine {
namespace {

struct VehicleRow {
  const char* name;
  float engine, speed, brakes, controls;
  int minStarsToUnlock;
  int speedometer;
};

// In id order. From id 2 on the thresholds are the nearest integers to 14.1 x id (ties to even).
constexpr VehicleRow kRows[] = {
    {"Lamborghini", 0.9f, 0.8f, 0.5f, 0.7f, 0, 3}, {"Audi", 0.7f, 0.8f, 0.5f, 0.7f, 0, 1},
    {"Chevrolet", 0.6f, 0.5f, 0.5f, 0.3f, 28, 0},  {"Saleen", 0.8f, 0.85f, 0.8f, 0.5f, 42, 3},
    {"Nissan", 0.5f, 0.5f, 0.5f, 0.4f, 56, 0},     {"Mustang", 1.0f, 0.6f, 0.7f, 0.7f, 70, 4},
    {"Acura", 0.8f, 0.9f, 0.6f, 0.7f, 85, 0},      {"Aston", 0.9f, 0.9f, 0.65f, 0.8f, 99, 3},
    {"Ferrari", 1.0f, 1.0f, 0.75f, 0.9f, 113, 1},
};

}  // namespace

Vehicles& Vehicles::instance() {
  static Vehicles vehicles;  // immutable after construction, so tests need no reset
  return vehicles;
}

Vehicles::Vehicles() {
  // Ids follow row order, so inserting or moving a row renumbers the cars after it.
  int id = 0;
  for (const VehicleRow& row : kRows) {
    Vehicle v(id++, row.name);
    v.engine = row.engine;
    v.speed = row.speed;
    v.brakes = row.brakes;
    v.controls = row.controls;
    v.minStarsToUnlock = row.minStarsToUnlock;
    v.speedometer = row.speedometer;
    vehicles.set(v.name, v);
  }
  // Must come after the loop, because it numbers only the cars already in the map.
  createVehicleNameMap();
}

void Vehicles::createVehicleNameMap() {
  vehicleNameMap.clear();
  int index = 0;
  for (const auto& [name, vehicle] : vehicles) vehicleNameMap[index++] = name;
}

const Vehicle* Vehicles::getByName(std::string_view name) const {
  return vehicles.find(std::string(name));
}

const Vehicle* Vehicles::getByIndex(int index) const {
  auto it = vehicleNameMap.find(index);
  return it == vehicleNameMap.end() ? nullptr : vehicles.find(it->second);
}

// Going from 20 to 45 stars passes both 28 and 42, yet only the Chevrolet (28) is returned; going
// from 28 to 41 gives null.
const Vehicle* Vehicles::getUnlockedVehicle(int starsBefore, int starsAfter) const {
  for (const auto& [name, vehicle] : vehicles)
    if (vehicle.minStarsToUnlock > starsBefore && vehicle.minStarsToUnlock <= starsAfter)
      return &vehicle;
  return nullptr;
}

}  // namespace velmorine
