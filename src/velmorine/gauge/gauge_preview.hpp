#pragma once
// Preview drivers for authoring gauges outside a race; the game needs none of them.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "velmorine/gauge/gauge_sweep.hpp"
#include "velmorine/gauge/speedometer_control.hpp"
#include "velmorine/gauge/speedometer_ui.hpp"

namespace velmorine {

// Sweeps the gauge on its own object: speed 0..240 at 40 per second, engine speed 0..8000 at
// 2000 per second, gear "1" to "4" by speed bands of 50.
class SpeedometerUITest : public engine::Component {
 public:
  engine::Ref<SpeedometerUI> speedometer;
  GaugeSweep speed{240, 40};
  GaugeSweep rpm{8000, 2000};

  void start() override;
  void update() override;

  // "1" below 50, "2" below 100, "3" below 150, "4" from there.
  static int gearForSpeed(float speed);
};

// The same sweep for up to three gauges on its object, given their roles by ControlName as the
// feeder does. The gear is "N" (0) at a standstill and "R" (-1) while the sweep comes back down
// through the lowest band.
class SpeedometerUITest3Way : public engine::Component {
 public:
  SpeedometerSlots gauges;
  GaugeSweep speed{240, 40};
  GaugeSweep rpm{8000, 2000};

  void start() override;
  void update() override;

  static std::string gearText(int gear);
};

// Finds the gauge on its own object for a vehicle to drive; does nothing further.
class SpeedometerUIVehicleConnector : public engine::Component {
 public:
  engine::Ref<SpeedometerUI> speedometer;
  void start() override;
};

}  // namespace velmorine
