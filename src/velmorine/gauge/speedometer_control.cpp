/*
 * Sorts the gauges on its own object into three roles once, then writes the car's values from the
 * race session into them every frame. Each filled role gets the same unit and gear, but the speed
 * field differs: the RPM gauge is given the engine speed there. start() has to run before
 * update(), or there is no gauge to feed.
 */
#include "velmorine/gauge/speedometer_control.hpp"

#include <string>

#include "engine/core/game_object.hpp"
#include "velmorine/race/race_session.hpp"

namespace velmorine {
namespace {

void feed(SpeedometerUI* gauge, const std::string& units, const std::string& gear, float speed,
          float rpm) {
  // A role that no gauge took stays null and is passed over.
  if (gauge == nullptr) return;
  gauge->SpeedUnitText = units;
  gauge->Gear = gear;
  gauge->Speed = speed;
  gauge->RPM = rpm;
}

}  // namespace

SpeedometerSlots assignSpeedometerSlots(const std::vector<SpeedometerUI*>& gauges) {
  SpeedometerSlots slots;
  for (SpeedometerUI* gauge : gauges) {
    const std::string& name = gauge->ControlName;
    // The match is exact and case-sensitive, so a gauge named "rpm" ends up in the turbo role.
    if (name == "Speedo" || name == "Speed")
      slots.speed = gauge;
    else if (name == "RPM")
      slots.rpm = gauge;
    else
      slots.turbo = gauge;
  }
  return slots;
}

float SpeedometerControl::speedMultiplierFor(GameSettings::speedUnits units) {
  // The two factors keep the kilometres-per-mile ratio between them.
  return units == GameSettings::speedUnits::KMH ? 4.68f : 2.9081f;
}

void SpeedometerControl::start() {
  std::vector<SpeedometerUI*> gauges = gameObject().getComponents<SpeedometerUI>();
  SpeedometerIUs.assign(gauges.begin(), gauges.end());
  SpeedometerSlots slots = assignSpeedometerSlots(gauges);
  oSpeedoForSpeed = slots.speed;
  oSpeedoForTurbo = slots.turbo;
  oSpeedoForRPM = slots.rpm;
}

void SpeedometerControl::update() {
  const GameSettings::speedUnits units = GameSettings::getSpeedUnits();
  // Worked out anew each frame, so a unit changed during a race shows at the next update; a stored
  // speed of 10 becomes 46.8 for KMH.
  speedMultiplier = speedMultiplierFor(units);
  const CarReadout& car = RaceSession::of(*this).car;
  const float speed = car.speed * speedMultiplier;
  const float rpm = car.motorRpm;
  const std::string gear = std::to_string(car.gear);
  const std::string unitName = GameSettings::name(units);
  feed(oSpeedoForSpeed.get(), unitName, gear, speed, rpm);
  feed(oSpeedoForTurbo.get(), unitName, gear, speed, rpm);
  feed(oSpeedoForRPM.get(), unitName, gear, rpm, rpm);  // both needles show the engine speed
}

}  // namespace velmorine
