/*
 * Holds simulated fingers on named control objects. hold and release edit a list of held controls,
 * and update, meant to run every frame, finds where each one is drawn and sends its contact to the
 * input, so a finger follows a control that moves. `down` records whether a contact was sent, so
 * that it is lifted only if it was put down.
 */
#include "velmorine/driving/input/control_touches.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"

namespace velmorine {

engine::GameObject* raycastControl(const engine::Camera& camera, engine::Vec2 pixel) {
  const engine::Ray ray = camera.screenPointToRay(pixel);
  // The ray is as long as the distance between the clip planes: planes at 0.5 and 100.5 give 100.
  const float length = camera.farClipPlane - camera.nearClipPlane;
  auto hit = engine::Physics::raycast(ray.origin, ray.direction, length, camera.cullingMask);
  return hit ? hit->gameObject : nullptr;
}

std::optional<engine::Vec2> screenPositionOf(std::string_view name) {
  engine::GameObject* object = engine::GameObject::find(name);
  if (!object) return std::nullopt;
  engine::Camera* camera = engine::Camera::drawing(*object);
  if (!camera) return std::nullopt;
  const engine::Vec3 p = camera->worldToScreenPoint(object->transform().position());
  // A point level with or behind the camera has no meaningful place on the screen, whatever its
  // projected x and y say.
  if (p.z <= 0) return std::nullopt;
  return engine::Vec2{p.x, p.y};
}

int ControlTouches::idFor(std::string_view control) {
  auto it = std::find(ids_.begin(), ids_.end(), control);
  // The id is the name's place in ids_, which keeps released names, so a control has the same id
  // each time it is held: with a first id of 2000 the first two controls get 2000 and 2001.
  if (it == ids_.end()) it = ids_.insert(ids_.end(), std::string(control));
  return firstId_ + static_cast<int>(it - ids_.begin());
}

void ControlTouches::hold(std::string_view control) {
  if (holding(control)) return;
  // Only recorded here; the contact goes down at the next update, so a hold released before then
  // never reaches the input.
  held_.push_back({std::string(control), idFor(control)});
}

void ControlTouches::release(std::string_view control) {
  auto it =
      std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.control == control; });
  if (it == held_.end()) return;
  if (it->down) engine::Input::contactUp(it->id);
  held_.erase(it);
}

void ControlTouches::releaseAll() {
  for (const Held& h : held_)
    if (h.down) engine::Input::contactUp(h.id);
  held_.clear();
}

bool ControlTouches::holding(std::string_view control) const {
  return std::any_of(held_.begin(), held_.end(),
                     [&](const Held& h) { return h.control == control; });
}

void ControlTouches::update() {
  // A control that cannot be located stays in the list, so its finger goes down again once the
  // object can be found and seen.
  for (Held& h : held_) {
    if (auto p = screenPositionOf(h.control)) {
      engine::Input::contactDown(h.id, *p);  // an id already down just moves
      h.down = true;
    } else if (h.down) {
      engine::Input::contactUp(h.id);  // the object went away: so does the finger
      h.down = false;
    }
  }
}

std::vector<std::string> ControlTouches::held() const {
  std::vector<std::string> names;
  for (const Held& h : held_) names.push_back(h.control);
  return names;
}

}  // namespace velmorine
