/*
 * Keeps the enabled cameras in a shared registry and converts between world space and screen
 * pixels. onEnable and onDisable maintain the registry that the static lookups walk. Pixel
 * conversions pass through ndc and cameraSpaceAt and then the transform, and worldToScreenPoint
 * runs those steps backwards. The screen size is read from the engine at the time of the call.
 */
#include "engine/render/camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/component_list.hpp"

namespace engine {

// Removes the pointer here too, so a camera destroyed while still enabled leaves no dangling entry
// behind.
Camera::~Camera() { ComponentList<Camera>::remove(this); }
void Camera::onEnable() { ComponentList<Camera>::add(this); }
void Camera::onDisable() { ComponentList<Camera>::remove(this); }

Camera* Camera::main() {
  for (Camera* c : ComponentList<Camera>::all())
    if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : ComponentList<Camera>::all())
    if (c->isActiveAndEnabled()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(),
                   [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* Camera::drawing(const GameObject& object) {
  const LayerMask bit = Layers::bit(object.layer());
  // allCameras runs from the lowest depth up, so the last match is the camera on top.
  Camera* top = nullptr;
  for (Camera* camera : allCameras())
    if (camera->cullingMask & bit) top = camera;
  return top;
}

float Camera::aspect() const {
  auto& e = Engine::instance();
  return e.screenHeight() > 0 ? float(e.screenWidth()) / float(e.screenHeight()) : 1.0f;
}

Mat4 Camera::projectionMatrix() const {
  // The floors keep the depth range from being empty: near 0 becomes 0.0001 and far is then at
  // least 0.0011.
  float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  return orthographic ? Mat4::orthographic(orthographicSize, aspect(), n, f)
                      : Mat4::perspective(std::clamp(fieldOfView, 1.0f, 179.0f), aspect(), n, f);
}

Mat4 Camera::viewMatrix() const {
  return Mat4::view(transform().position(), transform().rotation());
}

Vec2 Camera::ndc(Vec2 pixel) const {
  auto& e = Engine::instance();
  float w = float(std::max(1, e.screenWidth())), h = float(std::max(1, e.screenHeight()));
  // Pixel 0 maps to -1 and the full size to 1: at width 800, x = 600 gives 0.5.
  return {2 * pixel.x / w - 1, 2 * pixel.y / h - 1};
}

Vec3 Camera::cameraSpaceAt(Vec2 n, float z) const {
  if (orthographic) return {n.x * orthographicSize * aspect(), n.y * orthographicSize, z};
  // Half the view height at distance 1. For 60 degrees it is 0.577, so n.y = 1 at z = 10 lies 5.77
  // units up.
  float t = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
  return {n.x * t * aspect() * z, n.y * t * z, z};
}

Ray Camera::screenPointToRay(Vec2 pixel) const {
  Vec2 n = ndc(pixel);
  Quat r = transform().rotation();
  Vec3 p = transform().position();
  Vec3 nearPoint = p + r * cameraSpaceAt(n, nearClipPlane);
  // Orthographic rays are parallel; perspective rays spread from the camera position.
  Vec3 dir = orthographic ? r * Vec3::forward() : (nearPoint - p).normalized();
  return {nearPoint, dir};
}

Vec3 Camera::screenToWorldPoint(Vec3 pixel) const {
  return transform().position() +
         transform().rotation() * cameraSpaceAt(ndc({pixel.x, pixel.y}), pixel.z);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  auto& e = Engine::instance();
  float w = float(std::max(1, e.screenWidth())), h = float(std::max(1, e.screenHeight()));
  Vec3 local = transform().rotation().inverse() * (world - transform().position());
  Vec2 n;
  if (orthographic) {
    n = {local.x / (orthographicSize * aspect()), local.y / orthographicSize};
  } else {
    float t = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    // Keeps the division finite at the camera's own plane. Behind the camera z stays negative,
    // which mirrors x and y, so callers need the returned z to tell such points apart.
    float z = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
    n = {local.x / (z * t * aspect()), local.y / (z * t)};
  }
  return {(n.x + 1) * 0.5f * w, (n.y + 1) * 0.5f * h, local.z};
}

}  // namespace engine
