#pragma once
// A camera rig that follows a car: a smooth-follow view behind and above it, a bumper view on the
// car's nose and a far chase view. The rig moves its own object (the camera's); it stands still
// while game time does.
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
  Quat rotation() const;

  void lateUpdate() override;

 private:
  bool desired(Vec3& position, Quat& rotation) const;
  Ref<GameObject> target_;
  View view_ = View::SmoothFollow;
};

}  // namespace engine
