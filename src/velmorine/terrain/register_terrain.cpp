/*
 * Registers the terrain components by type name, each with a reader that binds scene data keys to
 * public members.
 */
#include "velmorine/terrain/register_terrain.hpp"

#include "engine/core/component_registry.hpp"
#include "velmorine/terrain/baked_terrain.hpp"
#include "velmorine/terrain/terrain_foliage.hpp"

namespace velmorine {

void registerTerrainComponents() {
  engine::ComponentRegistry::add<TerrainFoliage>("TerrainFoliage",
                                                 [](TerrainFoliage& c, engine::FieldReader& f) {
                                                   f.field("waterLevel", c.waterLevel)
                                                       .field("maxSteepness", c.maxSteepness)
                                                       .field("grassDensity", c.grassDensity);
                                                 });
  engine::ComponentRegistry::add<BakedTerrain>(
      "BakedTerrain", [](BakedTerrain& t, engine::FieldReader& f) {
        // The data must give a seed text even though the member starts as "velmorine". The
        // resolution is not checked here: 129 (2^7 + 1) fits the generator, while 128 would only
        // be reported once the object awakes.
        f.required("seedText", t.seedText).field("size", t.size).field("resolution", t.resolution);
        f.field("surroundedByMountains", t.surroundedByMountains).field("color", t.color);
      });
}

}  // namespace velmorine
