/*
 * Turns seed text into a number, hands it with the terrain's dimensions and the shape settings to
 * a worker job, and moves the finished heights into the terrain. In editor mode makeHeightmap does
 * all of this before returning; otherwise it returns once the job has started, and the caller
 * polls and applies the result. The position picker works separately, sampling the terrain against
 * the water plane's height.
 */
#include "velmorine/terrain/terrain_generation.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"

namespace velmorine {

namespace {

// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD.
std::vector<std::uint16_t> utf16Units(std::string_view text) {
  std::vector<std::uint16_t> units;
  // The byte count is an upper bound: sequences of one to three bytes give one unit, four bytes
  // give two, and a bad byte gives one.
  units.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    // The smallest code point that needs this sequence length; anything below it is an overlong
    // encoding and is rejected further down.
    std::uint32_t minimum = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
      // A continuation byte with no lead byte before it, or a value from 0xF8 up, cannot start a
      // sequence.
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    // False when the text ends inside the sequence, which also keeps the loop below from reading
    // past the end.
    bool valid = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80)
        valid = false;
      else
        cp = (cp << 6) | (b & 0x3F);
    }
    if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      units.push_back(0xFFFD);
      // Skips only the lead byte, so the bytes after it are examined again: a text ending in E2 82
      // gives two U+FFFD, one for each byte.
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and
      // whose lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return units;
}

}  // namespace

int TerrainGeneration::accumulateSeed(int seed, std::string_view text) {
  // Unsigned arithmetic, because signed overflow would be undefined. The index weight makes order
  // count: from seed 0, "ab" gives 97 + 2 * 98 = 293 and "ba" gives 292.
  auto acc = static_cast<std::uint32_t>(seed);
  const std::vector<std::uint16_t> units = utf16Units(text);
  for (std::size_t k = 0; k < units.size(); ++k)
    acc += static_cast<std::uint32_t>(k + 1) * units[k];
  return static_cast<int>(acc);
}

void TerrainGeneration::makeHeightmap() {
  if (!TerrainSeed || !terrain) {
    engine::log::error(!TerrainSeed ? "TerrainGeneration: makeHeightmap needs a TerrainSeed"
                                    : "TerrainGeneration: makeHeightmap needs a terrain");
    return;
  }
  // Builds on the previous seed, so repeated calls with the same text differ: "ab" gives 293
  // first, then 586.
  _seed = accumulateSeed(_seed, *TerrainSeed);

  const int n = terrain->heightmapResolution();
  const engine::Vec3 size = terrain->size();
  const engine::Vec3 scale = terrain->heightmapScale();
  auto builder = std::make_unique<Heightmapbuilder>();
  builder->Heightmap = engine::HeightGrid(n, n);
  builder->TerrainSize = size;
  builder->TerrainSeed = _seed;
  builder->HeightmapScale = {scale.x, scale.z};
  builder->EdgeDir = SurroundedByMountains ? -1.0f : 1.0f;
  builder->Freq_mountain = SetMountainFreq;
  builder->BumpMultiplier = BumpMultiplier;
  builder->HeightMultiplier = HeightMultiplier;
  builder->Roughness = Roughness;
  builder->BumpRoughness = BumbRoughness;
  builder->ThreadCount = ThreadCount;
  // Replacing the pointer stops and joins a job still running from an earlier call.
  terrainbuilder = std::move(builder);
  // Started only after every input is set and the grid is allocated, since the worker may begin at
  // once.
  terrainbuilder->Start();

  if (!editor) return;
  // Poll until done. Between polls this thread sleeps until the worker leaves rather than spin:
  // the fill runs on every core, and a spinning poller would take one of them.
  while (!terrainbuilder->Update()) {
    // A failed job never becomes done, so without this check the loop would not end. This exit
    // leaves `editor` set.
    if (terrainbuilder->hasFailed()) {
      engine::log::error("TerrainGeneration: the heightmap job failed; the terrain is unchanged");
      return;
    }
    terrainbuilder->waitForWorker(std::chrono::milliseconds(50));
  }
  applyHeightmap();
  editor = false;
}

bool TerrainGeneration::applyHeightmap() {
  // Requiring IsDone keeps the grid from being moved while the worker is still filling it; the
  // empty check makes a second call after a successful move return false.
  if (!terrain || !terrainbuilder || !terrainbuilder->IsDone() || terrainbuilder->Heightmap.empty())
    return false;
  return terrain->replaceHeights(std::move(terrainbuilder->Heightmap));
}

engine::Vec3 TerrainGeneration::RandomPositionOnLand() const {
  if (!terrain || !waterplane) {
    engine::log::error("TerrainGeneration: RandomPositionOnLand needs a terrain and a water plane");
    return {};
  }
  const float water = Waterlevel();
  // Draws points until one fits. The limit is needed because a flooded or very high terrain may
  // have no fitting point at all.
  for (int attempt = 0; attempt < kMaxLandAttempts; ++attempt) {
    const engine::Vec3 size = terrain->size();
    const float x = engine::Random::range(0.0f, size.x);
    const float z = engine::Random::range(0.0f, size.z);
    const float g = terrain->sampleHeight({x, 0.0f, z});
    // With water at 50 and a terrain height of 600, ground between 50 and 300 is accepted. The
    // returned y is 0, not the ground height.
    if (g > water && g < size.y * 0.5f) return {x, 0.0f, z};
  }
  engine::log::warning("TerrainGeneration: no dry land below half the terrain height after " +
                       std::to_string(kMaxLandAttempts) + " attempts; using the terrain centre");
  const engine::Vec3 size = terrain->size();
  return {size.x * 0.5f, 0.0f, size.z * 0.5f};
}

float TerrainGeneration::Waterlevel() const {
  engine::GameObject* plane = waterplane.get();
  if (!plane) {
    engine::log::error("TerrainGeneration: Waterlevel needs a water plane");
    return 0.0f;
  }
  return plane->transform().position().y;
}

}  // namespace velmorine
