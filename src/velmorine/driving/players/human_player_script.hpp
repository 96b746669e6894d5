#pragma once
// The player's own car: follows it with the camera rig, turns the shared driving input into the
// car's steering, pedals and assists each frame, publishes speed, engine speed and gear for the
// gauge, and serves the reset and camera buttons. The reset repairs the car and puts it upright
// on the nearest road, facing along it.
#include <cstdint>
#include <vector>

#include "velmorine/driving/players/abstract_player_script.hpp"
#include "velmorine/race/driver_controls.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class ControlsRelay;

class HumanPlayerScript : public AbstractPlayerScript {
 public:
  static constexpr float kLateCameraSetUp = 0.1f;

  // Freezes (true) or releases the car's rigid body: an online car waits on the grid.
  static void holdCar(engine::GameObject& car, bool hold);

  void awake() override;
  // Places the race's weather around the camera rig (see race_weather.hpp).
  void start() override;
  void setup() override;
  void doUpdateExtraActions() override;

  // The rig switches to its smooth-follow view and resets.
  void afterInitActions();
  // The input-to-command mapping. Once a frame, before the car acts on its controls, the
  // engine's ControlsRelay modules may replace them (a replay) and then see what the car read
  // (a recorder).
  void doInput();

 private:
  // The engine's ControlsRelay modules in module order, found again only when the modules change
  // (a cross-cast of every module twice a frame costs more than the rest of doInput).
  const std::vector<ControlsRelay*>& relays();
  std::vector<ControlsRelay*> relays_;
  std::uint64_t relaysVersion_ = 0;
};

}  // namespace velmorine
