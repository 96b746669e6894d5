#include "velmorine/driving/weather/surface_script.hpp"

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/road/spline_road.hpp"

namespace velmorine {

const char* SurfaceScript::materialFor(int materialType) {
  return materialType == 0 ? "surfaceMaterial" : "surfaceAlphaMaterial";
}

void SurfaceScript::start() {
  engine::Transform* parent = transform().parent();
  engine::RoadMarker* marker = parent ? parent->gameObject().getComponent<engine::RoadMarker>() : nullptr;
  if (!marker || !marker->road.get()) {
    engine::log::error("SurfaceScript on " + gameObject().name() +
                       " needs a parent with a road marker that names its road");
    return;
  }
  chosen_ = materialFor(marker->road->materialType);
}

void SurfaceScript::registerType() { engine::ComponentRegistry::add<SurfaceScript>("SurfaceScript"); }

}  // namespace velmorine
