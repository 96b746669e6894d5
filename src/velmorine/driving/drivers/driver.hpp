#pragma once
// Who plays a headless race: a driver is an engine module that feeds the player's input (touches
// on the control objects and the device tilt, never the car's inputs) each frame. Drivers are
// made by name through a small registry, so other modules can add theirs (the autopilot) without
// the race runner knowing them: "idle", "script:FILE" and "replay:FILE" are built in.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_module.hpp"

namespace velmorine {

class Driver : public engine::EngineModule {
 public:
  // Called once, right before the race scene loads (a replay puts the start state back here).
  virtual void beforeScene() {}
  // Called once, when the race scene has been loaded and before its first frame.
  virtual void begin() {}
  // The driver has nothing more to do and asks to end the run (a timeline's "quit").
  virtual bool finished() const { return false; }
  // Lifts every finger it holds (the run is over).
  virtual void end() {}
};

// Makes a driver from the text after "NAME:" in the driver choice ("" when there was none); on a
// bad argument it leaves the pointer empty and writes the problem to `error`.
using DriverFactory =
    std::function<std::unique_ptr<Driver>(std::string_view argument, std::string& error)>;

// Adds (or replaces) the driver named `name`.
void registerDriver(std::string name, DriverFactory factory);
// "idle", "script:FILE", "autopilot", ...: the driver, or null with the problem in `error`.
std::unique_ptr<Driver> makeDriver(std::string_view choice, std::string& error);
std::vector<std::string> driverNames();

}  // namespace velmorine
