#pragma once
// The autopilot: a driver that plays a race like a good player, only through the controls a
// player uses. It holds the gas pedal and the reverse pedal (which brakes while rolling forward)
// as touches on the display's pedal objects and steers by tilting the device, with the tilt
// controls chosen in the settings as a player would choose them. It follows the active mission's
// driving line at the speed each curve allows, takes jump runs flat out, and in checkpoint
// missions plans over the city's streets to goalPosition of GameManager, planning again whenever
// a new checkpoint appears. A car on its roof or wedged fast gets the reset button.
// Its skill, in (0, 1] ("autopilot:0.7"; 1 when not given), makes it drive like a less practised
// player: less speed through curves, less on straights, later on the brakes (DrivingStyle).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/vec.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/driving/autopilot/path_follower.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/driving/input/control_touches.hpp"

namespace velmorine {

class AutopilotDriver : public Driver {
 public:
  static constexpr int kFirstContactId = 3000;
  static constexpr float kCheckpointSpeed = 12.0f;  // m/s at a checkpoint's intersection

  explicit AutopilotDriver(float skill = 1.0f) : skill_(skill) {}
  float skill() const { return skill_; }
  // The skill written after "autopilot:" ("" is 1); nothing, with the problem in `error`, when it
  // is not a number in (0, 1].
  static std::optional<float> parseSkill(std::string_view text, std::string& error);

  void begin() override;
  void end() override;
  void onEvents() override;

  // The tilt (degrees, clockwise negative) that makes the input steer `steer` (-1 .. +1).
  static float tiltFor(float steer);

 private:
  bool choosePath();
  DrivingStyle styleFor(float lateralGrip) const;
  float skill_ = 1.0f;
  ControlTouches touches_{kFirstContactId};
  // The player's steering choice, given back when the autopilot hands the car back.
  GameSettings::controlType playerControlType_ = GameSettings::controlType::None;
  PathFollower follower_;
  bool havePath_ = false;
  bool checkpoints_ = false;
  bool resetTapped_ = false;
  engine::Vec3 plannedGoal_{1e9f, 1e9f, 1e9f};
  const void* car_ = nullptr;
  double lastTime_ = -1;
};

// Registers the robot and route components for scene data and the "autopilot" driver.
void registerAutopilot();

}  // namespace velmorine
