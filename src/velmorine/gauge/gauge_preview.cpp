/*
 * Drives gauges with made-up values so that they move without a vehicle. In the two test
 * components, start finds the gauges, and update then advances a speed sweep and an engine-speed
 * sweep by the frame time and writes the results into the gauge fields. The sweeps keep their
 * position between frames and run independently: with the default values speed needs 6 seconds to
 * reach its top and engine speed 4.
 */
#include "velmorine/gauge/gauge_preview.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"

namespace velmorine {

int SpeedometerUITest::gearForSpeed(float speed) {
  if (speed < 50) return 1;
  if (speed < 100) return 2;
  if (speed < 150) return 3;
  return 4;
}

void SpeedometerUITest::start() { speedometer = gameObject().getComponent<SpeedometerUI>(); }

void SpeedometerUITest::update() {
  SpeedometerUI* gauge = speedometer.get();
  if (gauge == nullptr) return;
  const float dt = engine::Time::deltaTime();
  gauge->Speed = speed.advance(dt);
  gauge->RPM = rpm.advance(dt);
  gauge->Gear = std::to_string(gearForSpeed(gauge->Speed));
}

std::string SpeedometerUITest3Way::gearText(int gear) {
  if (gear == -1) return "R";
  if (gear == 0) return "N";
  return std::to_string(gear);
}

void SpeedometerUITest3Way::start() {
  gauges = assignSpeedometerSlots(gameObject().getComponents<SpeedometerUI>());
}

void SpeedometerUITest3Way::update() {
  const float dt = engine::Time::deltaTime();
  const float s = speed.advance(dt);
  const float r = rpm.advance(dt);
  // A standstill shows neutral; coming back down through the lowest band shows reverse.
  int gear = SpeedometerUITest::gearForSpeed(s);
  // Runs after advance, so the direction is the one left by this frame's step. Speed 30 gives gear
  // 1 going up and -1 coming down, while 120 gives 3 both ways.
  if (s <= 0)
    gear = 0;
  else if (!speed.rising && s < 50)
    gear = -1;
  const std::string text = gearText(gear);
  for (SpeedometerUI* gauge : {gauges.speed.get(), gauges.turbo.get()}) {
    if (gauge == nullptr) continue;
    gauge->Speed = s;
    gauge->RPM = r;
    gauge->Gear = text;
  }
  // This gauge shows engine speed on its main needle too, so Speed takes r rather than s.
  if (SpeedometerUI* gauge = gauges.rpm.get()) {
    gauge->Speed = r;
    gauge->RPM = r;
    gauge->Gear = text;
  }
}

void SpeedometerUIVehicleConnector::start() {
  speedometer = gameObject().getComponent<SpeedometerUI>();
}

}  // namespace velmorine
