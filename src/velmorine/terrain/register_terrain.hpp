#pragma once
// Makes the terrain components usable from scene and template files:
//   TerrainFoliage (fields waterLevel, maxSteepness, grassDensity: its settings).
namespace velmorine {
void registerTerrainComponents();
}
