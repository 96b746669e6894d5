/*
 * Tests how a seed text becomes a heightmap and how dry ground is picked on the result. The
 * generator adds the text's value to its running seed, hands the seed, terrain size and shaping
 * values to a builder that works in the background, and moves the finished map into the terrain
 * when it is applied. Editor mode does all of this within one call, and the bake function must
 * give the same heights without a generator. The land tests use a water plane and a terrain of two
 * flat halves to pin down which heights qualify.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/terrain/terrain_bake.hpp"
#include "velmorine/terrain/terrain_generation.hpp"

using engine::HeightGrid;
using engine::Terrain;
using engine::Vec3;
using velmorine::TerrainGeneration;

namespace {

// An odd sample count of n gives n - 1 intervals: 33 samples over 640 x 320 lie 20 units apart in
// x and 10 in z. The unequal sides make swapped axes show up.
Terrain smallTerrain(int n = 33) {
  Terrain t;
  t.setHeightmapResolution(n);
  t.setSize({640, 100, 320});
  return t;
}

}  // namespace

// Positions count from 1 and the units are those of UTF-16, although the text is given as UTF-8
// bytes.
TEST(TerrainGenerationSeed, AddsEachCodeUnitTimesItsPosition) {
  const struct {
    const char* text;
    int seed;
  } cases[] = {
      {"", 0},
      {"ab", 293},                                          // 1*97 + 2*98
      {"\xC3\xA9", 233},                                    // U+00E9 is one UTF-16 unit
      {"a\xF0\x9F\x98\x80", 97 + 2 * 0xD83D + 3 * 0xDE00},  // a surrogate pair is two
      {"\xFF", 0xFFFD},                                     // a stray byte counts as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(TerrainGeneration::accumulateSeed(0, c.text), c.seed);
  // 32-bit wrap-around instead of overflow.
  EXPECT_EQ(TerrainGeneration::accumulateSeed(2147483647, "a"), -2147483648 + 96);
}

TEST(TerrainGenerationSeed, GrowsOnEveryCallAndSeedsTheBuilder) {
  // Declared before the generator, which keeps its address, and so destroyed after it.
  Terrain terrain = smallTerrain();
  TerrainGeneration gen;
  gen.terrain = &terrain;
  gen.TerrainSeed = "ab";
  gen.makeHeightmap();
  EXPECT_EQ(gen.Seed(), 293);
  gen.makeHeightmap();  // replaces (and stops) the first job
  // The seed is never reset between calls, so the same text gives 293 + 293 and with it a
  // different map.
  EXPECT_EQ(gen.Seed(), 586);
  ASSERT_TRUE(gen.terrainbuilder);
  EXPECT_EQ(gen.terrainbuilder->TerrainSeed, 586);

  TerrainGeneration empty;
  empty.terrain = &terrain;
  empty.TerrainSeed = "";
  empty.makeHeightmap();
  EXPECT_EQ(empty.Seed(), 0);
  empty.makeHeightmap();
  EXPECT_EQ(empty.Seed(), 0);
}

TEST(TerrainGeneration, CopiesTheTerrainAndShapingIntoTheBuilder) {
  Terrain terrain = smallTerrain(65);
  TerrainGeneration gen;
  gen.terrain = &terrain;
  gen.TerrainSeed = "hills";
  gen.SurroundedByMountains = true;
  // The shaping values are all different, so a value copied into the wrong builder field is
  // noticed.
  gen.SetMountainFreq = 2;
  gen.BumpMultiplier = 3;
  gen.HeightMultiplier = 4;
  gen.Roughness = 5;
  gen.BumbRoughness = 6;
  gen.makeHeightmap();
  const velmorine::Heightmapbuilder& b = *gen.terrainbuilder;
  EXPECT_EQ(b.Heightmap.rows(), 65);
  EXPECT_EQ(b.Heightmap.columns(), 65);
  EXPECT_EQ(b.TerrainSize, terrain.size());
  EXPECT_EQ(b.HeightmapScale, (engine::Vec2{10, 5}));  // 640 / 64 and 320 / 64
  EXPECT_EQ(b.EdgeDir, -1);
  EXPECT_EQ(b.Freq_mountain, 2);
  EXPECT_EQ(b.BumpMultiplier, 3);
  EXPECT_EQ(b.HeightMultiplier, 4);
  EXPECT_EQ(b.Roughness, 5);
  EXPECT_EQ(b.BumpRoughness, 6);
  EXPECT_TRUE(b.isRunning());
}

TEST(TerrainGeneration, EditorModeWaitsAppliesAndSwitchesItselfOff) {
  Terrain terrain = smallTerrain();
  TerrainGeneration gen;
  gen.terrain = &terrain;
  gen.TerrainSeed = "velmorine";
  gen.editor = true;
  gen.makeHeightmap();
  EXPECT_FALSE(gen.editor);
  ASSERT_TRUE(gen.terrainbuilder->IsDone());
  EXPECT_TRUE(gen.terrainbuilder->Heightmap.empty());  // moved into the terrain, not copied
  EXPECT_NE(terrain.heights(), HeightGrid(33, 33));
  // The map has left the builder, so a second apply reports false.
  EXPECT_FALSE(gen.applyHeightmap());  // nothing left to apply

  // The next call runs in the background: the terrain keeps its heights until the caller applies.
  const HeightGrid first = terrain.heights();
  // The first call cleared the editor flag, so this one only starts the job.
  gen.makeHeightmap();
  while (!gen.terrainbuilder->Update()) std::this_thread::yield();
  // Polling until Update reports the end does not touch the terrain; only applyHeightmap does.
  EXPECT_EQ(terrain.heights(), first);
  ASSERT_TRUE(gen.applyHeightmap());
  EXPECT_NE(terrain.heights(), first);  // a new seed, a new map
}

TEST(TerrainGeneration, MissingSeedOrTerrainStopsTheCall) {
  engine::LogCapture log;
  Terrain terrain = smallTerrain();
  TerrainGeneration noSeed;
  noSeed.terrain = &terrain;
  noSeed.makeHeightmap();
  TerrainGeneration noTerrain;
  noTerrain.TerrainSeed = "x";
  noTerrain.makeHeightmap();
  EXPECT_FALSE(noSeed.terrainbuilder);
  EXPECT_FALSE(noTerrain.terrainbuilder);
  // The terrain is checked before the seed text is added, so a refused call leaves the seed as it
  // was.
  EXPECT_EQ(noTerrain.Seed(), 0);
  EXPECT_EQ(log.count("makeHeightmap needs"), 2);
}

class LandTest : public testing_support::EngineTest {
 protected:
  Terrain terrain = smallTerrain();
  TerrainGeneration gen;
  void SetUp() override {
    EngineTest::SetUp();
    gen.terrain = &terrain;
    gen.waterplane = engine::GameObject::create("Water");
    // World height 20 on a terrain 100 high equals a normalised height of 0.2, the value the tests
    // below are built around.
    gen.waterplane->transform().setPosition({0, 20, 0});
  }
  // Heights (normalised) of the left half a, of the right half b.
  void halves(float a, float b) {
    // Columns 0 to 15 get `a`, 16 to 32 get `b`. Between x = 300 and x = 320 the ground slopes
    // from one to the other, so heights in between occur there.
    HeightGrid g(33, 33);
    for (int z = 0; z < 33; ++z)
      for (int x = 0; x < 33; ++x) g.at(z, x) = x < 16 ? a : b;
    terrain.setHeights(0, 0, g);
  }
};

TEST_F(LandTest, WaterlevelIsTheWaterPlanesWorldHeight) { EXPECT_EQ(gen.Waterlevel(), 20); }

TEST_F(LandTest, PositionsLieOnDryLandBelowHalfHeightWithYZero) {
  halves(0.1f, 0.3f);  // left 10 (under water), right 30 (dry, below 50)
  // The positions are random, so one draw would prove little.
  for (int i = 0; i < 200; ++i) {
    const Vec3 p = gen.RandomPositionOnLand();
    EXPECT_EQ(p.y, 0);
    // The position carries no height of its own, so the ground is sampled again at its x and z.
    const float g = terrain.sampleHeight(p);
    EXPECT_GT(g, 20);
    EXPECT_LT(g, 50);
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 640);
  }
}

TEST_F(LandTest, NoQualifyingGroundGivesTheCentreAndAWarning) {
  engine::LogCapture log;
  // In world units 10, 20, 50 and 80, against a valid range that excludes both its ends, 20 and
  // 50.
  for (float h : {0.1f, 0.2f, 0.5f, 0.8f}) {  // under or at the water, at or above half height
    halves(h, h);
    EXPECT_EQ(gen.RandomPositionOnLand(), (Vec3{320, 0, 160})) << h;
  }
  EXPECT_EQ(log.count("no dry land"), 4);

  gen.waterplane.reset();
  // Without a water plane the result is the origin, not the centre of the terrain as above.
  EXPECT_EQ(gen.RandomPositionOnLand(), Vec3{});
  EXPECT_EQ(gen.Waterlevel(), 0);
  EXPECT_EQ(log.count("needs a"), 2);
}

TEST(TerrainBake, GivesTheEditorModeResultSynchronously) {
  velmorine::TerrainBakeSettings s;
  s.seedText = "dunes";
  s.resolution = 65;
  s.size = {640, 100, 320};
  s.threads = 3;
  const std::optional<Terrain> baked = velmorine::bakeTerrain(s);
  ASSERT_TRUE(baked);
  EXPECT_EQ(baked->size(), s.size);
  // One less than the heightmap resolution: 65 - 1.
  EXPECT_EQ(baked->alphamapResolution(), 64);

  Terrain terrain = smallTerrain(65);
  TerrainGeneration gen;
  gen.terrain = &terrain;
  gen.TerrainSeed = "dunes";
  gen.editor = true;
  gen.makeHeightmap();
  // Neither side sets shaping values, so this also relies on the defaults of the settings and of
  // the generator agreeing. The thread count must not influence the heights.
  EXPECT_EQ(baked->heights(), terrain.heights());

  engine::LogCapture log;
  // A single sample leaves no interval to spread the terrain size over; the bake returns no
  // terrain.
  s.resolution = 1;
  EXPECT_FALSE(velmorine::bakeTerrain(s));
}
