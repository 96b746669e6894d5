#include "engine/vehicle/vehicle_camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/render_poses.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/physics.hpp"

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
  behind(car.position, between ? car.rotation * Vec3::forward() : t->forward(),
         view_ == View::FarChase, position, rotation);
  return true;
}

void VehicleCamera::behind(Vec3 car, Vec3 heading, bool far, Vec3& position, Quat& rotation,
                           bool synced) const {
  // Behind the car along its heading on the ground plane, so the view does not roll with it.
  heading.y = 0;
  heading = heading.lengthSquared() > 1e-6f ? heading.normalized() : Vec3::forward();
  const Vec3 look = car + Vec3{0, lookHeight, 0};
  position = clearOfWalls(
      look, car - heading * (far ? farDistance : distance) + Vec3{0, far ? farHeight : height, 0},
      synced);
  rotation = Quat::lookRotation(look - position);
}

Vec3 VehicleCamera::clearOfWalls(Vec3 look, Vec3 want, bool synced) {
  constexpr float kClearance = 0.3f;  // the near plane stays out of the wall
  const Vec3 d = want - look;
  const float length = d.length();
  if (length < 1e-4f) return want;
  // A headless run draws no view, so there is nothing to keep out of a wall; the ray is a
  // large share of a headless race's frame. The cast never changes the world (it reads the world
  // as the last step left it), so leaving it out changes no result of the race.
  if (!synced && Engine::instance().headless()) return want;
  const Vec3 dir = d * (1 / length);
  // While the race runs, as the last step left the world: a view must not change what the
  // simulation sees, or a race would not replay the same.
  const LayerMask walls = Layers::bit(Layers::index("Default"));
  const auto hit = synced ? Physics::raycast(look, dir, length + kClearance, walls, false)
                          : Physics::raycastAsStepped(look, dir, length + kClearance, walls, false);
  if (!hit) return want;
  return look + dir * std::max(0.0f, hit->distance - kClearance);
}

void VehicleCamera::placeBehind(Vec3 position, Quat rotation) {
  Vec3 p;
  Quat r;
  // Before the race runs, so the world may be brought up to date first.
  behind(position, rotation * Vec3::forward(), false, p, r, true);
  transform().setPosition(p);
  transform().setRotation(r);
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
  // The eased position is kept clear of walls too, or it would cut through a corner.
  const Vec3 car = RenderPoses::pose(*target()).position;
  const Vec3 pos = clearOfWalls(car + Vec3{0, lookHeight, 0}, lerp(transform().position(), p, k));
  transform().setPosition(pos);
  transform().setRotation(Quat::lookRotation(car + Vec3{0, lookHeight, 0} - pos));
}

}  // namespace engine
