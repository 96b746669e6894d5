#include "engine/vehicle/vehicle_camera.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/render_poses.hpp"
#include "engine/core/time.hpp"

namespace engine {

Transform* VehicleCamera::target() const {
  GameObject* o = target_.get();
  return o && !o->isDestroyed() ? &o->transform() : nullptr;
}

void VehicleCamera::setTarget(Transform* target) {
  target_ = target ? &target->gameObject() : nullptr;
}

void VehicleCamera::setView(View view) { view_ = view; }

void VehicleCamera::nextView() {
  view_ = View((int(view_) + 1) % kViewCount);
  reset();
}

Quat VehicleCamera::rotation() const { return transform().rotation(); }

bool VehicleCamera::desired(Vec3& position, Quat& rotation) const {
  const Transform* t = target();
  if (!t) return false;
  // The car as it is drawn this frame (between physics steps in a window run), so the camera
  // moves with what the player sees.
  // Without interpolation (headless) the stepped transform is used as it is.
  const bool between = RenderPoses::enabled();
  const RenderPoses::Pose car =
      between ? RenderPoses::pose(*t) : RenderPoses::Pose{t->position(), t->rotation()};
  if (view_ == View::Bumper) {
    position =
        between ? car.position + car.rotation * bumperOffset : t->transformPoint(bumperOffset);
    rotation = car.rotation;
    return true;
  }
  // Behind the car along its heading on the ground plane, so the view does not roll with it.
  Vec3 heading = between ? car.rotation * Vec3::forward() : t->forward();
  heading.y = 0;
  heading = heading.lengthSquared() > 1e-6f ? heading.normalized() : Vec3::forward();
  const bool far = view_ == View::FarChase;
  position = car.position - heading * (far ? farDistance : distance) +
             Vec3{0, far ? farHeight : height, 0};
  rotation = Quat::lookRotation(car.position + Vec3{0, lookHeight, 0} - position);
  return true;
}

void VehicleCamera::reset() {
  Vec3 p;
  Quat r;
  if (!desired(p, r)) return;
  transform().setPosition(p);
  transform().setRotation(r);
}

void VehicleCamera::lateUpdate() {
  const float dt = Time::deltaTime();
  Vec3 p;
  Quat r;
  if (dt <= 0 || !desired(p, r)) return;
  if (view_ == View::Bumper) {
    transform().setPosition(p);
    transform().setRotation(r);
    return;
  }
  const float k = 1 - std::exp(-(view_ == View::FarChase ? damping * 0.6f : damping) * dt);
  const Vec3 pos = lerp(transform().position(), p, k);
  transform().setPosition(pos);
  const Vec3 car = RenderPoses::pose(*target()).position;
  transform().setRotation(Quat::lookRotation(car + Vec3{0, lookHeight, 0} - pos));
}

}  // namespace engine
