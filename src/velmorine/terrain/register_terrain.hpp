#pragma once
// Makes the terrain components usable from scene and template files:
//   TerrainFoliage (fields waterLevel, maxSteepness, grassDensity; they set the shared settings).
namespace velmorine {
void registerTerrainComponents();
}
