#include "velmorine/terrain/register_terrain.hpp"

#include "engine/core/component_registry.hpp"
#include "velmorine/terrain/terrain_foliage.hpp"

namespace velmorine {

void registerTerrainComponents() {
  engine::ComponentRegistry::add<TerrainFoliage>("TerrainFoliage", [](TerrainFoliage&,
                                                                      engine::FieldReader& f) {
    f.field("waterLevel", TerrainFoliage::waterLevel)
        .field("maxSteepness", TerrainFoliage::maxSteepness)
        .field("grassDensity", TerrainFoliage::grassDensity);
  });
}

}  // namespace velmorine
