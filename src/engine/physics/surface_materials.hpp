#pragma once
// The surfaces a scene can give its colliders, by name ("surface" in scene data). Paved road is
// the reference; the loose ones hold a car to about a third of a sports car's top speed, so
// leaving the road costs time, and ice keeps speed but little grip.
#include <optional>
#include <string_view>

#include "engine/physics/physics_types.hpp"

namespace engine {

// "road" (also pavements and concrete), "dirt" (a packed track), "grass", "sand", "snow" (deep,
// beside a road), "ice". Nothing for any other name.
std::optional<SurfaceMaterial> surfaceMaterialNamed(std::string_view name);
// The names above, for error messages: "road, dirt, grass, sand, snow, ice".
const char* surfaceMaterialNames();

}  // namespace engine
