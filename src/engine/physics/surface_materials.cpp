#include "engine/physics/surface_materials.hpp"

namespace engine {
namespace {

struct Named {
  std::string_view name;
  SurfaceMaterial material;
};

// Loose ground: less grip for the driven wheels to push with, and a resistance that grows with
// the square of the speed as the tyres plough through it.
constexpr Named kSurfaces[] = {
    {"road", {1.0f, 0.0f, 0.0f}},        {"dirt", {0.85f, 0.02f, 0.0002f}},
    {"grass", {0.75f, 0.08f, 0.00088f}}, {"sand", {0.72f, 0.09f, 0.0009f}},
    {"snow", {0.62f, 0.08f, 0.00088f}},  {"ice", {0.3f, 0.0f, 0.0f}},
};

}  // namespace

std::optional<SurfaceMaterial> surfaceMaterialNamed(std::string_view name) {
  for (const Named& s : kSurfaces)
    if (s.name == name) return s.material;
  return std::nullopt;
}

const char* surfaceMaterialNames() { return "road, dirt, grass, sand, snow, ice"; }

}  // namespace engine
