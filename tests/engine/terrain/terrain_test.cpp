#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/log.hpp"
#include "engine/terrain/shader_globals.hpp"
#include "engine/terrain/terrain.hpp"

using engine::HeightGrid;
using engine::Terrain;
using engine::Vec3;

namespace {

// A terrain whose heights are f(x, z) (normalised) on an n x n map of the given size.
template <class F>
Terrain makeTerrain(int n, Vec3 size, F f) {
  Terrain t;
  // Resolution and size are set first: the block must match the map it is written to.
  t.setHeightmapResolution(n);
  t.setSize(size);
  HeightGrid g(n, n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) g.at(z, x) = f(x, z);
  t.setHeights(0, 0, g);
  return t;
}

}  // namespace

TEST(Terrain, HeightsAreRowMajorByZAndClampedAtTheBorder) {
  Terrain t = makeTerrain(5, {40, 100, 80}, [](int x, int z) { return 0.01f * x + 0.1f * z; });
  // Cell 2 * 5 + 3 = 13 holds 0.03 + 0.2 = 0.23, which the height of 100 turns into 23.
  EXPECT_EQ(t.heights().cells()[2 * 5 + 3], 0.23f);  // row z = 2, column x = 3
  EXPECT_FLOAT_EQ(t.getHeight(3, 2), 23.0f);
  EXPECT_FLOAT_EQ(t.getHeight(-4, 9), t.getHeight(0, 4));
  // Five samples span four cells: 40 / 4 = 10 along x and 80 / 4 = 20 along z, while y keeps the
  // full height.
  EXPECT_EQ(t.heightmapScale(), (Vec3{10, 100, 20}));
}

TEST(Terrain, SampleHeightIsBilinearInWorldUnits) {
  Terrain t =
      makeTerrain(3, {20, 10, 20}, [](int x, int z) { return x == 2 && z == 2 ? 1.0f : 0.0f; });
  t.setPosition({100, 0, -50});
  EXPECT_FLOAT_EQ(t.sampleHeight({120, 0, -30}), 10);    // the raised corner
  // Local (15, 15) is the middle of the last 10-unit cell, so the raised corner weighs 0.5 x 0.5
  // and gives 2.5.
  EXPECT_FLOAT_EQ(t.sampleHeight({115, 0, -35}), 2.5f);  // a quarter of the way in both axes
  EXPECT_FLOAT_EQ(t.sampleHeight({110, 0, -40}), 0);
  EXPECT_FLOAT_EQ(t.sampleHeight({500, 0, 500}), 10);  // outside reads the nearest edge
}

TEST(Terrain, SteepnessFollowsTheSurfaceGradient) {
  // A ramp rising one unit per unit along x is 45 degrees everywhere; flat ground is 0.
  Terrain ramp = makeTerrain(9, {80, 80, 80}, [](int x, int) { return x / 8.0f; });
  // Positions are normalised, 0 to 1 across the terrain. The borders are included because there is
  // no neighbour beyond them to take a slope from.
  for (float n : {0.0f, 0.3f, 0.5f, 1.0f}) EXPECT_NEAR(ramp.getSteepness(n, 0.7f), 45.0f, 1e-3);
  Terrain flat = makeTerrain(9, {80, 80, 80}, [](int, int) { return 0.5f; });
  EXPECT_FLOAT_EQ(flat.getSteepness(0.4f, 0.4f), 0);
  // A ramp along z with rise 2 per unit: atan(2).
  Terrain steep = makeTerrain(9, {80, 160, 80}, [](int, int z) { return z / 8.0f; });
  EXPECT_NEAR(steep.getSteepness(0.5f, 0.5f), std::atan(2.0f) * engine::kRad2Deg, 1e-3);
}

TEST(Terrain, MisfitBlocksAreRefusedAndLogged) {
  Terrain t;
  engine::LogCapture log;
  EXPECT_FALSE(t.setHeights(1, 0, HeightGrid(33, 33, 1.0f)));
  EXPECT_FALSE(t.replaceHeights(HeightGrid(33, 32, 1.0f)));
  EXPECT_FALSE(t.setHeightmapResolution(1));
  EXPECT_FALSE(t.setHeightmapResolution(5000));
  EXPECT_EQ(t.heightmapResolution(), 33);
  EXPECT_EQ(t.getHeight(0, 0), 0);
  EXPECT_EQ(log.count("Terrain:"), 4);
  EXPECT_TRUE(t.setHeights(31, 30, HeightGrid(3, 2, 1.0f)));
  EXPECT_EQ(t.height(32, 32), 1.0f);
  HeightGrid whole(33, 33, 0.5f);
  whole.at(2, 3) = 0.25f;
  EXPECT_TRUE(t.replaceHeights(std::move(whole)));
  EXPECT_EQ(t.height(3, 2), 0.25f);
  EXPECT_EQ(t.height(32, 32), 0.5f);
}

TEST(Terrain, AlphamapFollowsTheLayers) {
  Terrain t;
  t.setAlphamapResolution(4);
  t.setTerrainLayers({{"Sand", {5, 5}}, {"Rock", {10, 10}}});
  EXPECT_EQ(t.alphamapLayers(), 2);
  engine::AlphamapArray block(2, 3, 2);
  block.at(1, 2, 1) = 0.75f;
  ASSERT_TRUE(t.setAlphamaps(1, 2, block));
  // Block cell (row 1, column 2) written at x = 1, z = 2 lands at row 3, column 3.
  EXPECT_EQ(t.getAlphamaps(0, 0, 4, 4).at(3, 3, 1), 0.75f);
  engine::LogCapture log;
  EXPECT_FALSE(t.setAlphamaps(0, 0, engine::AlphamapArray(4, 4, 3)));  // wrong layer count
  EXPECT_FALSE(t.setAlphamaps(2, 0, engine::AlphamapArray(4, 4, 2)));  // does not fit
  t.setTerrainLayers({{"Snow", {1, 1}}});
  // A single layer leaves 4 x 4 x 1 = 16 weights, and the rock painted earlier must not show up in
  // them.
  EXPECT_EQ(t.getAlphamaps(0, 0, 4, 4).cells(), std::vector<float>(16, 0.0f));
}

TEST(Terrain, DetailLayersKeepTheirGridsWhenPrototypesGrow) {
  Terrain t;
  t.setDetailResolution(3);
  t.setDetailPrototypes({{"Grass"}});
  engine::DetailGrid g(3, 3, 7);
  ASSERT_TRUE(t.setDetailLayer(0, 0, 0, g));
  // Growing the list must keep the first layer's grid and give the new layer a zeroed one.
  t.setDetailPrototypes({{"Grass"}, {""}});
  EXPECT_EQ(t.getDetailLayer(0, 0, 3, 3, 0), g);
  EXPECT_EQ(t.getDetailLayer(0, 0, 3, 3, 1), engine::DetailGrid(3, 3, 0));
  engine::LogCapture log;
  // Only layers 0 and 1 exist; asking for a third gives an empty grid.
  EXPECT_TRUE(t.getDetailLayer(0, 0, 3, 3, 2).empty());
  EXPECT_FALSE(t.setDetailLayer(1, 1, 0, g));
}

TEST(Terrain, ActiveTerrainEndsWithIt) {
  {
    Terrain t;
    Terrain::setActiveTerrain(&t);
    EXPECT_EQ(Terrain::activeTerrain(), &t);
  }
  // Destroying the active terrain clears the pointer, so it can't dangle.
  EXPECT_EQ(Terrain::activeTerrain(), nullptr);
}

TEST(ShaderGlobals, StoresColoursAndTexturesByName) {
  // The globals outlive a single test, so start from an empty set.
  engine::ShaderGlobals::clear();
  engine::ShaderGlobals::setColor("_Color0", engine::Color::red());
  engine::ShaderGlobals::setTexture("_Bump0", engine::GlobalTexture::blankOfSize(8, 8));
  EXPECT_EQ(engine::ShaderGlobals::color("_Color0"), engine::Color::red());
  EXPECT_TRUE(engine::ShaderGlobals::texture("_Bump0")->blank());
  EXPECT_EQ(engine::ShaderGlobals::texture("_Bump0")->width, 8);
  EXPECT_FALSE(engine::ShaderGlobals::color("_Color1").has_value());
}

// A grid of zeros gets fresh zeroed memory whatever was freed before it: small grids come from
// reused heap memory, large ones from new pages.
TEST(Grid, ZerosAreZeroInReusedMemoryAndCopiesKeepTheirCells) {
  for (int n : {3, 64, 1025}) {
    { HeightGrid used(n, n, 7.0f); }
    const HeightGrid zeros(n, n);
    EXPECT_TRUE(std::all_of(zeros.cells().begin(), zeros.cells().end(), [](float v) {
      return v == 0;
    })) << n;
    const HeightGrid half(n, n, 0.5f);
    HeightGrid copy(n, n, 2.0f);
    copy = half;  // into the memory the copy already has
    EXPECT_EQ(copy, half) << n;
  }
}
