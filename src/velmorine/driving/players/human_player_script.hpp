#pragma once
// The player's own car: follows it with the camera rig, turns the shared driving input into the
// car's steering, pedals and assists each frame, publishes speed, engine speed and gear for the
// gauge, and serves the reset and camera buttons. The reset repairs the car and puts it upright
// on the nearest road, facing along it.
#include <functional>

#include "velmorine/driving/input/driver_controls.hpp"
#include "velmorine/driving/players/abstract_player_script.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class HumanPlayerScript : public AbstractPlayerScript {
 public:
  static constexpr float kLateCameraSetUp = 0.1f;

  // The weather of the race: installed by the weather module, run
  // once when the script becomes active. Without it there is no weather.
  static std::function<void(HumanPlayerScript&)> setupWeatherHook;
  // Once a frame, before the car acts on its controls: the source may replace them (a replay
  // gives back the recorded ones), then the tap sees what the car reads (the replay recorder
  // writes it down). Each is empty when nobody uses it.
  static std::function<void(DriverControls&)> controlsSource;
  static std::function<void(const DriverControls&)> controlsTap;

  // Freezes (true) or releases the car's rigid body: an online car waits on the grid.
  static void holdCar(engine::GameObject& car, bool hold);

  void awake() override;
  void start() override;
  void setup() override;
  void doUpdateExtraActions() override;

  // The rig switches to its smooth-follow view and resets.
  void afterInitActions();
  // The input-to-command mapping.
  void doInput();
  void setupWeather();
};

}  // namespace velmorine
