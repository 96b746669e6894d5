/*
 * Gives a road surface its material: start goes from the parent's road marker to the road's type,
 * turns that into a material name, and loadMaterial reads the JSON file of that name for the mesh
 * renderer. A missing marker or an unusable file is logged and leaves the renderer's material as
 * it was.
 */
#include "velmorine/driving/weather/surface_script.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/road/spline_road.hpp"

namespace velmorine {

const char* SurfaceScript::materialFor(int materialType) {
  return materialType == 0 ? "surfaceMaterial" : "surfaceAlphaMaterial";
}

std::optional<engine::Material> SurfaceScript::loadMaterial(const std::string& name) {
  auto path = engine::Resources::findAsset("materials/" + name + ".json");
  if (!path) {
    engine::log::error("Material not found: " + name);
    return std::nullopt;
  }
  std::ifstream in(*path);
  // With exceptions switched off, malformed text yields a discarded value, which is not an object
  // and so ends in the error below.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) {
    engine::log::error(path->string() + ": a material is a JSON object");
    return std::nullopt;
  }
  engine::Material m;
  // Fills in for missing or non-numeric elements one by one: a color of [0.5, 0.2] becomes 0.5,
  // 0.2, 1, 1.
  auto number = [](const nlohmann::json& a, std::size_t i, float fallback) {
    return a.is_array() && i < a.size() && a[i].is_number() ? a[i].get<float>() : fallback;
  };
  if (auto c = j.find("color"); c != j.end())
    m.color = {number(*c, 0, 1), number(*c, 1, 1), number(*c, 2, 1), number(*c, 3, 1)};
  if (auto t = j.find("tiling"); t != j.end()) m.tiling = {number(*t, 0, 1), number(*t, 1, 1)};
  if (auto t = j.find("transparent"); t != j.end() && t->is_boolean())
    m.transparent = t->get<bool>();
  if (auto t = j.find("texture"); t != j.end() && t->is_string())
    m.setTexture(t->get<std::string>());
  return m;
}

void SurfaceScript::start() {
  engine::Transform* parent = transform().parent();
  engine::RoadMarker* marker =
      parent ? parent->gameObject().getComponent<engine::RoadMarker>() : nullptr;
  if (!marker || !marker->road) {
    engine::log::error("SurfaceScript on " + gameObject().name() +
                       " needs a parent with a road marker that names its road");
    return;
  }
  // Stored before loading, so chosenMaterial names the choice even when its file cannot be used.
  chosen_ = materialFor(marker->road->materialType);
  auto material = loadMaterial(chosen_);
  if (!material) return;
  // A private copy: the renderer keeps its own material list.
  if (auto* renderer = gameObject().getComponent<engine::MeshRenderer>())
    renderer->material() = *material;
}

void SurfaceScript::registerType() {
  engine::ComponentRegistry::add<SurfaceScript>("SurfaceScript");
}

}  // namespace velmorine
