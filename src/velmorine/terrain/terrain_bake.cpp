/*
 * Runs one terrain generation to its end before returning, and supplies a default set of texture
 * layers. The terrain is sized first, because the generator takes its sample count and spacing
 * from it. The generator's editor flag then doubles as the result: it goes in true and comes back
 * false once the job has finished.
 */
#include "velmorine/terrain/terrain_bake.hpp"

#include <algorithm>

#include "velmorine/terrain/terrain_generation.hpp"

namespace velmorine {

std::optional<engine::Terrain> bakeTerrain(const TerrainBakeSettings& settings) {
  engine::Terrain terrain;
  if (!terrain.setHeightmapResolution(settings.resolution)) return std::nullopt;
  terrain.setSize(settings.size);
  // Cells lie between samples, so 513 samples give 512 cells; the lower bound keeps one cell for a
  // resolution of 1.
  const int cells = std::max(settings.resolution - 1, 1);
  terrain.setAlphamapResolution(cells);
  terrain.setDetailResolution(cells);

  // A new generator starts from seed 0, so equal seed text gives an equal numeric seed on each
  // bake.
  TerrainGeneration generation;
  generation.TerrainSeed = settings.seedText;
  generation.terrain = &terrain;
  generation.SurroundedByMountains = settings.surroundedByMountains;
  generation.SetMountainFreq = settings.mountainFrequency;
  generation.BumpMultiplier = settings.bumpMultiplier;
  generation.HeightMultiplier = settings.heightMultiplier;
  generation.Roughness = settings.roughness;
  generation.BumbRoughness = settings.bumpRoughness;
  generation.ThreadCount = settings.threads;
  generation.editor = true;
  generation.makeHeightmap();
  if (generation.editor) return std::nullopt;  // the job failed (logged)
  return terrain;
}

std::vector<TTexture> defaultTerrainTextures() {
  using engine::AnimationCurve;
  std::vector<TTexture> layers(4);
  TTexture& sand = layers[0];
  sand.texture = "Terrain/Sand";
  sand.color = {0.86f, 0.79f, 0.55f, 1};
  sand.index = TTexture::kByHeight;
  sand.heightCurve = AnimationCurve::constant(1);  // the base everything else covers

  TTexture& grass = layers[1];
  grass.texture = "Terrain/Grass";
  grass.color = {0.30f, 0.55f, 0.22f, 1};
  grass.index = TTexture::kByHeight;
  // The weight climbs from 0 at height 0.08 to 1 at 0.14, so 0.11 gives 0.5; it falls back to 0
  // between 0.55 and 0.65.
  grass.heightCurve = AnimationCurve({{0.0f, 0}, {0.08f, 0}, {0.14f, 1}, {0.55f, 1}, {0.65f, 0}},
                                     AnimationCurve::Interpolation::Linear);

  TTexture& rock = layers[2];
  rock.texture = "Terrain/Rock";
  rock.color = {0.45f, 0.42f, 0.40f, 1};
  rock.index = TTexture::kBySlope;
  // The curve's input is degrees / 90, so rock starts at 25 degrees and has full weight at 40.
  rock.angleCurve = AnimationCurve::linear(25.0f / 90, 0, 40.0f / 90, 1);

  TTexture& snow = layers[3];
  snow.texture = "Terrain/Snow";
  snow.color = {0.95f, 0.95f, 0.97f, 1};
  snow.index = TTexture::kByHeight;
  snow.heightCurve = AnimationCurve::linear(0.6f, 0, 0.72f, 1);
  return layers;
}

}  // namespace velmorine
