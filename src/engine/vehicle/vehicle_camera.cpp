#include "engine/vehicle/vehicle_camera.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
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
  if (view_ == View::Bumper) {
    position = t->transformPoint(bumperOffset);
    rotation = t->rotation();
    return true;
  }
  // Behind the car along its heading on the ground plane, so the view does not roll with it.
  Vec3 heading = t->forward();
  heading.y = 0;
  heading = heading.lengthSquared() > 1e-6f ? heading.normalized() : Vec3::forward();
  const bool far = view_ == View::FarChase;
  position = t->position() - heading * (far ? farDistance : distance) +
             Vec3{0, far ? farHeight : height, 0};
  rotation = Quat::lookRotation(t->position() + Vec3{0, lookHeight, 0} - position);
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
  const Transform* t = target();
  transform().setRotation(Quat::lookRotation(t->position() + Vec3{0, lookHeight, 0} - pos));
}

}  // namespace engine
