#pragma once
// The front end of heightmap generation: derives the numeric seed from the seed text, starts a
// Heightmapbuilder sized from the terrain and, in editor mode, waits for it and writes the heights
// into the terrain. It also picks random positions on dry land.
//
// In background mode (editor false) the caller polls terrainbuilder->Update() (for example once
// a frame) and at the first true calls applyHeightmap(), which moves terrainbuilder->Heightmap
// into the terrain.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"
#include "engine/terrain/terrain.hpp"
#include "velmorine/terrain/heightmapbuilder.hpp"

namespace velmorine {

class TerrainGeneration {
 public:
  // Attempts RandomPositionOnLand makes before it gives up.
  static constexpr int kMaxLandAttempts = 10000;

  bool SurroundedByMountains = false;
  std::optional<std::string> TerrainSeed;      // must be set; UTF-8 text
  engine::Ref<engine::GameObject> waterplane;  // its height is the water level
  float SetMountainFreq = 1;
  float BumpMultiplier = 1;
  float HeightMultiplier = 1;
  float Roughness = 1;
  float BumbRoughness = 1;
  bool editor = false;
  engine::Terrain* terrain = nullptr;  // must be set
  std::unique_ptr<Heightmapbuilder> terrainbuilder;
  int ThreadCount = 0;  // threads of the heightmap fill; 0 = all cores

  TerrainGeneration() = default;
  TerrainGeneration(const TerrainGeneration&) = delete;
  TerrainGeneration& operator=(const TerrainGeneration&) = delete;

  // Adds the seed text to Seed, then creates and starts a Heightmapbuilder for `terrain`
  // (replacing an earlier one, which is stopped: its result is no longer reachable). In editor
  // mode it also waits for the job, writes the heights and clears `editor`. Without a seed text or
  // a terrain it logs an error and does nothing.
  void makeHeightmap();
  // Moves terrainbuilder's heights into the terrain, leaving the builder's Heightmap empty; false
  // when there is nothing done to move.
  bool applyHeightmap();
  // A random point (x, 0, z) of the terrain whose ground is above the water level and below half
  // the terrain height. After kMaxLandAttempts failed attempts it logs a warning and returns the
  // terrain's centre (size.x / 2, 0, size.z / 2). Without a terrain or a water plane it logs an
  // error and returns (0, 0, 0).
  engine::Vec3 RandomPositionOnLand() const;
  // World y of the water plane; 0 (with an error line) when there is none.
  float Waterlevel() const;
  int Seed() const { return _seed; }

  // The seed arithmetic: adds (k + 1) * unit for each UTF-16 code unit of `text` at index k to
  // `seed`, with 32-bit wrap-around. Invalid UTF-8 bytes count as U+FFFD.
  static int accumulateSeed(int seed, std::string_view text);

 private:
  int _seed = 0;
};

}  // namespace velmorine
