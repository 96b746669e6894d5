#pragma once
// Follows a RoutePath like a good driver: steers toward a point ahead (further at speed), keeps
// to the speed the curves ahead allow given the grip and the braking it can count on, and backs
// out when it is stuck. The same logic drives the robots (writing their car's inputs) and the
// autopilot (pressing the pedals and tilting like a player).
#include <vector>

#include "engine/math/vec.hpp"
#include "velmorine/driving/autopilot/route_path.hpp"

namespace velmorine {

struct DriveState {
  engine::Vec3 position;
  engine::Vec3 forward;      // unit, the car's nose
  float speed = 0;           // signed forward speed, m/s
  engine::Vec3 up{0, 1, 0};  // unit, the car's roof
};

struct DriveCommand {
  float steer = 0;       // -1 left .. +1 right
  float throttle = 0;    // 0 .. 1 forward
  float brake = 0;       // 0 .. 1
  bool reverse = false;  // backing out: drive backwards (throttle is the reverse pedal)
  bool reset = false;    // the car is on its side or roof, or backing out did not help: reset it
  float targetSpeed = 0;
};

struct DrivingStyle {
  float lateralGrip = 7.0f;  // m/s² the car can turn with
  float braking = 5.5f;      // m/s² it can slow with
  float topSpeed = 90.0f;    // m/s it never asks for more than
  float pace = 1.0f;         // share of the allowed speed it drives at (robots drive slower)
  float steerGain = 2.2f;    // steering per radian of heading error
  bool flatOut = false;      // never lift (jumps: speed is what clears the gap)
  float lane = 0;            // metres right of the line to drive at (robots keep to a side)
  // How practised the driver is, in (0, 1]; 1 drives the best line. A lower skill drives slower
  // everywhere, uses less of the grip in curves, holds back more on straights (from
  // `carTopSpeed`, the car's own limit) and brakes late, believing the bend further than it is.
  float skill = 1.0f;
  float carTopSpeed = 0;  // m/s; 0: the car's limit is unknown and straights are not held back

  // The style with the skill's shares applied.
  float speedShare() const;     // of every speed it plans: pace × (0.7 + 0.3 × skill)
  float cornerGrip() const;     // m/s² planned for curves: lateralGrip × (0.3 + 0.7 × skill)
  float straightSpeed() const;  // m/s asked for on straights: carTopSpeed × (0.5 + 0.5 × skill)
  float brakeDelay() const;     // s late on the brakes: 0.8 × (1 − skill)
};

// Another car on the road: where it is and how fast it goes (m/s, world frame).
struct OtherCar {
  engine::Vec3 position;
  engine::Vec3 velocity;
};

class PathFollower {
 public:
  PathFollower() = default;
  explicit PathFollower(RoutePath path, DrivingStyle style = {})
      : path_(std::move(path)), style_(style) {}

  void setPath(RoutePath path);
  // Arrive at sample `index` no faster than `speed` (a checkpoint where the next one may ask for
  // a turn); a negative index clears it.
  void setGoal(int index, float speed) {
    goalIndex_ = index;
    goalSpeed_ = speed;
  }
  // The other cars on the road now: a slower one ahead in the lane is passed on its far side,
  // or followed when there is no room, never run into.
  void setTraffic(std::vector<OtherCar> cars) { traffic_ = std::move(cars); }
  const RoutePath& path() const { return path_; }
  DrivingStyle& style() { return style_; }
  int index() const { return index_; }

  // One decision for this moment; dt is the time since the last one.
  DriveCommand drive(const DriveState& state, float dt);
  // Metres right of the line the car is being steered to now (its lane, or a passing line).
  float laneNow() const { return lane_; }
  // The speed the road ahead of sample i allows now (m/s), for this driver's skill.
  float allowedSpeed(int i, float currentSpeed) const;
  // The speed the line itself asks for ahead of sample i (a jump's run-up), whatever the skill:
  // no more than what still lets the car slow to each speed it names ahead; none: very fast.
  float lineSpeed(int i, float currentSpeed) const;

 private:
  // The square of the speed each sample's bend allows with `grip` (-1 where the line runs
  // straight), worked out once per line and grip rather than at every decision.
  const std::vector<float>& cornerSpeedsSquared(float grip) const;

  RoutePath path_;
  DrivingStyle style_;
  mutable std::vector<float> cornerSquared_;
  mutable float cornerGrip_ = -1;  // the grip cornerSquared_ is for; negative: not worked out
  int index_ = -1;
  int goalIndex_ = -1;
  float goalSpeed_ = 0;
  float stuckTime_ = 0;
  float reverseTime_ = 0;
  float upsideDownTime_ = 0;
  int backOuts_ = 0;  // back-outs since the car last drove freely
  std::vector<OtherCar> traffic_;
  float lane_ = 0;  // metres right of the line steered to now
  bool laneSet_ = false;
};

}  // namespace velmorine
