/*
 * Casts a ray from the main camera, limited to its far clip plane and culling mask; without a
 * camera or a hit the result is null.
 */
#include "velmorine/ui/menu/screen_pick.hpp"

#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"

namespace velmorine {

engine::GameObject* pickWithMainCamera(engine::Vec2 screenPoint) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return nullptr;
  engine::Ray ray = camera->screenPointToRay(screenPoint);
  auto hit = engine::Physics::raycast(ray.origin, ray.direction, camera->farClipPlane,
                                      camera->cullingMask);
  return hit ? hit->gameObject : nullptr;
}

}  // namespace velmorine
