#pragma once
// A camera rig that follows a car: a smooth-follow view behind and above it, a bumper view on the
// car's nose and a far chase view. The rig moves its own object (the camera's); it stands still
// while game time does. The chase views never stand inside the scenery: where a wall (a collider
// on the "Default" layer) comes between the car and the view's place, the camera moves in front
// of it, towards the car. A headless run, which draws no view, leaves that test out while the race
// runs (placeBehind still makes it).
// Scene data fields: "target" (object reference), "view" ("SmoothFollow" | "Bumper" |
// "FarChase"), "distance", "height", "lookHeight", "damping", "farDistance", "farHeight",
// "bumperOffset".
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/quat.hpp"

namespace engine {

class GameObject;
class Transform;

class VehicleCamera : public Component {
 public:
  enum class View { SmoothFollow, Bumper, FarChase };
  static constexpr int kViewCount = 3;

  float distance = 6;
  float height = 2.2f;
  float lookHeight = 1.0f;
  float damping = 4;  // per second; higher follows tighter
  float farDistance = 12;
  float farHeight = 4.5f;
  Vec3 bumperOffset{0, 1.1f, 1.6f};

  Transform* target() const;
  void setTarget(Transform* target);
  // The target as an object reference (scene data fills it once the file's objects exist).
  Ref<GameObject>& targetObject() { return target_; }
  View view() const { return view_; }
  void setView(View view);
  // Steps to the next view (SmoothFollow → Bumper → FarChase → SmoothFollow) and snaps to it.
  void nextView();
  // Snaps to the current view's pose behind the target.
  void reset();
  // Snaps to the smooth-follow pose behind a car standing at `position` facing `rotation` (a car
  // about to be placed there), so the first frames show where the race starts.
  void placeBehind(Vec3 position, Quat rotation);
  Quat rotation() const;

  void lateUpdate() override;

 private:
  bool desired(Vec3& position, Quat& rotation) const;
  // The chase pose behind a car pose, clear of walls.
  void behind(Vec3 car, Vec3 heading, bool far, Vec3& position, Quat& rotation,
              bool synced = false) const;
  // `want`, or the point just in front of the first wall between `look` and `want` (`synced`:
  // moved colliders are put into the world first). Headless, `want` unless `synced`.
  static Vec3 clearOfWalls(Vec3 look, Vec3 want, bool synced = false);
  Ref<GameObject> target_;
  View view_ = View::SmoothFollow;
};

}  // namespace engine
