#pragma once
// The ghost: the player's best run of the mission driving along as a see-through copy of the
// car. It is a look only: no rigid body, no collider, on its own layer "Ghost", so it collides
// with nothing, triggers nothing, draws nothing from the random source and never changes the
// race. Its poses are the ones recorded with the best run (ten a second), interpolated to each
// frame's moment; in a window the moment is the one the player's car is drawn at (between
// physics steps), so the two move alike.
//
// The stored option "ghost" (PlayerOptions::ghostShown; on the options page) switches it off;
// with "ghostBoard" the ghost is the best verified run of the mission's leaderboard when an
// engine module serving the leaderboards (a GhostSource) has one, the player's own otherwise.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "velmorine/driving/replay/replay_file.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

// A module that may know a better run than the player's own: the online leaderboards.
class GhostSource {
 public:
  virtual ~GhostSource() = default;
  // The poses of the board's best run of the car's mission, or none.
  virtual std::vector<GhostPose> boardGhost(const std::string& car, int level) const = 0;
};

class GhostCar : public engine::Component {
 public:
  static constexpr const char* kLayer = "Ghost";
  static constexpr float kOpacity = 0.35f;

  // The ghost of the current mission's best run beside the just spawned `car`, or null (no best
  // run, a free drive, or the option hides it).
  static GhostCar* attachBest(const engine::GameObject& car);
  // A ghost with the look of `car` driving `poses`: an object named "Ghost".
  static GhostCar* create(const engine::GameObject& car, std::vector<GhostPose> poses);
  // The pose at `t` seconds since the race started: between samples interpolated, before the
  // first and after the last the end pose.
  static GhostPose poseAt(const std::vector<GhostPose>& poses, float t);

  const std::vector<GhostPose>& poses() const { return poses_; }
  void lateUpdate() override;

 private:
  std::vector<GhostPose> poses_;
};

}  // namespace velmorine
