#pragma once
// What a finger at a screen point touches in the menu: the nearest collider on the ray from the
// main camera through that point.
#include "engine/core/game_object.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

engine::GameObject* pickWithMainCamera(engine::Vec2 screenPoint);

}  // namespace velmorine
