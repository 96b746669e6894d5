#pragma once
// What stands between the player's driving input and the player's car: an engine module that
// implements it is asked once a frame, before the car acts on its controls. A replay gives the
// recorded controls back (supplyControls), a recorder writes down what the car read
// (controlsRead). Whoever runs the race adds such a module to the engine for as long as it
// plays or records; each module acts only while it does.
#include "velmorine/race/driver_controls.hpp"

namespace velmorine {

class ControlsRelay {
 public:
  virtual ~ControlsRelay() = default;
  // May replace the controls the car is about to read.
  virtual void supplyControls(DriverControls&) {}
  // The controls the car read, at its input resolution.
  virtual void controlsRead(const DriverControls&) {}
};

}  // namespace velmorine
