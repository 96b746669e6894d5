#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "engine/noise/combinators.hpp"
#include "engine/noise/gradient_noise.hpp"
#include "engine/noise/pink_noise.hpp"
#include "engine/noise/ridged_noise.hpp"
#include "velmorine/terrain/heightmapbuilder.hpp"

using engine::HeightGrid;
using engine::Vec3;
using velmorine::Heightmapbuilder;
namespace noise = engine::noise;

namespace {

// Counts its evaluations; returns a fixed value.
class CountingNoise : public noise::Generator {
 public:
  explicit CountingNoise(double v) : v_(v) {}
  double value(double, double, double) const override {
    ++calls;
    return v_;
  }
  mutable std::atomic<int> calls{0};

 private:
  double v_;
};

// A builder whose generators are constants, so each height is known.
struct ConstantBuilder {
  Heightmapbuilder b;
  std::shared_ptr<CountingNoise> ridge = std::make_shared<CountingNoise>(0.4);
  ConstantBuilder(double bump, double islands, double mountain, double small, double small2) {
    b.EdgeDir = 0;  // no edge shaping
    b.noise_bump = noise::constant(bump);
    b.noise_islands = noise::constant(islands);
    b.noise_mountain = noise::constant(mountain);
    b.noise_ridge = ridge;
    b.noise_smallbumps = noise::constant(small);
    b.noise_smallbumps2 = noise::constant(small2);
  }
};

HeightGrid fill(int n, int seed, int threads, float heightMultiplier = 2) {
  Heightmapbuilder b;
  b.Heightmap = HeightGrid(n, n);
  b.TerrainSeed = seed;
  b.TerrainSize = {2000, 600, 2000};
  b.HeightmapScale = {2000.0f / (n - 1), 2000.0f / (n - 1)};
  b.HeightMultiplier = heightMultiplier;
  b.BumpMultiplier = 1;
  b.ThreadCount = threads;
  b.initNoiseGenerators();
  b.fillHeightmap();
  return b.Heightmap;
}

}  // namespace

// The six generators take seeds TerrainSeed + 0, 1000, ..., 5000 in table order, with the
// frequencies, octaves and output mappings of the table.
TEST(Heightmapbuilder, GeneratorsAreSeededAndShapedInTableOrder) {
  for (int base : {0, 12345, INT_MAX - 2500}) {
    Heightmapbuilder b;
    b.TerrainSeed = base;
    b.Roughness = 2;
    b.Freq_mountain = 3;
    b.BumpRoughness = 0.5f;
    b.initNoiseGenerators();
    EXPECT_EQ(b.seedCounter(), 6);
    auto seed = [&](int k) {
      return static_cast<int>(static_cast<unsigned>(base) + 1000u * static_cast<unsigned>(k));
    };
    const noise::PinkNoise islands({seed(0), 2 * 0.001, 6, 0.4});
    const noise::PinkNoise mountain({seed(1), 3 * 0.000025, 2, 0.5});
    const noise::RidgedNoise ridge({seed(2), 0.0005, 6});
    const noise::GradientNoise bump(seed(3));
    const noise::PinkNoise small({seed(4), 0.0075, 1, 0.5});
    const noise::RidgedNoise small2({seed(5), 0.5 * 0.0075 * 10, 4});
    for (Vec3 p : {Vec3{100, 0, 200}, Vec3{1234.5f, 0, 987.25f}, Vec3{40000, 0, 70000}}) {
      const double x = p.x, y = p.y, z = p.z;
      EXPECT_DOUBLE_EQ(b.noise_islands->value(x, y, z), 0.5 * (1 + islands.value(x, y, z)));
      EXPECT_DOUBLE_EQ(b.noise_mountain->value(x, y, z),
                       0.5 * (1 + std::clamp(mountain.value(x, y, z), -1.0, 1.0)));
      EXPECT_DOUBLE_EQ(b.noise_ridge->value(x, y, z), ridge.value(x, y, z));
      EXPECT_DOUBLE_EQ(b.noise_bump->value(x, 55, z),
                       0.5 * (1 + bump.value(x * 0.0008, 0, z * 0.0008)));
      EXPECT_DOUBLE_EQ(b.noise_smallbumps->value(x, y, z), small.value(x, y, z));
      EXPECT_DOUBLE_EQ(b.noise_smallbumps2->value(x, y, z), small2.value(x, y, z));
    }
  }
}

TEST(Heightmapbuilder, HeightFormulaAddsTheLayersInOrder) {
  ConstantBuilder c(0.5, 0.7, 0.5, 0.2, 0.3);
  c.b.HeightMultiplier = 2;
  c.b.BumpMultiplier = 3;
  // 0.25*2*0.3 + 0.05 = 0.2; + 0.2*0.1; + 0.75*(0.17*0.4); + 0.2*0.027; + 0.3*0.005
  EXPECT_NEAR(c.b.sampleHeight({10, 0, 10}), 0.2779f, 1e-6);
  EXPECT_EQ(c.ridge->calls, 1);
}

// The ridge counts only where the mountain mask reaches 0.33; below it the ridged generator is
// not even evaluated, at exactly 0.33 it is evaluated and contributes 0.
TEST(Heightmapbuilder, RidgeOnlyWhereTheMountainMaskReachesAThird) {
  const struct {
    double mountain;
    int ridgeCalls;
    float ridgeShare;
  } cases[] = {{0.2, 0, 0}, {0.3299, 0, 0}, {0.33, 1, 0}, {0.83, 1, 0.75f * 0.5f * 0.4f}};
  for (const auto& k : cases) {
    ConstantBuilder c(0, 0.5, k.mountain, 0, 0);
    EXPECT_NEAR(c.b.sampleHeight({5, 0, 5}), 0.05f + k.ridgeShare, 1e-6) << k.mountain;
    EXPECT_EQ(c.ridge->calls, k.ridgeCalls) << k.mountain;
  }
}

TEST(Heightmapbuilder, ClipEdgesLeavesTheCentreAndMovesTheCornersByThreeQuarters) {
  Heightmapbuilder b;
  b.TerrainSize = {2000, 600, 1000};
  for (float dir : {1.0f, -1.0f}) {
    b.EdgeDir = dir;
    EXPECT_EQ(b.clipEdges(0.25f, {1000, 0, 500}, 3, 9), 0.25f);
    EXPECT_EQ(b.clipEdges(0.25f, {0, 0, 0}, 3, 9), 0.25f - 0.75f * dir);
    EXPECT_EQ(b.clipEdges(0.25f, {2000, 0, 1000}, 0, 0), 0.25f - 0.75f * dir);
    // Halfway to the x border (and nearer along z): d = 0.5, moved by 0.75 / 1024.
    EXPECT_NEAR(b.clipEdges(0.25f, {1500, 0, 500}, 1, 1), 0.25f - dir * 0.75f / 1024, 1e-7);
  }
  EXPECT_EQ(b.clipEdges(0.1f, {1, 0, 2}, 1, 2), b.clipEdges(0.1f, {1, 0, 2}, 500, -7));
}

TEST(Heightmapbuilder, SpacingShrinksOnlyAboveTen) {
  EXPECT_EQ(Heightmapbuilder::sampleSpacing(0.5f), 0.5f);
  EXPECT_EQ(Heightmapbuilder::sampleSpacing(10), 10);
  EXPECT_FLOAT_EQ(Heightmapbuilder::sampleSpacing(20), 18);
  // The fill really samples at that spacing: column c sits at x = c * 18.
  ConstantBuilder c(0, 0.5, 0, 0, 0);
  c.b.EdgeDir = 1;
  c.b.TerrainSize = {36, 600, 36};
  c.b.HeightmapScale = {20, 20};
  c.b.Heightmap = HeightGrid(3, 3);
  c.b.fillHeightmap();
  EXPECT_EQ(c.b.Heightmap.at(1, 1), c.b.clipEdges(0.05f, {18, 0, 18}, 0, 0));
  EXPECT_EQ(c.b.Heightmap.at(1, 1), 0.05f);  // (18, 18) is the centre of a 36-wide terrain
}

TEST(Heightmapbuilder, NormalisesOnlyWhenTheTopReachesOne) {
  const struct {
    std::vector<float> cells;
    float top;
    std::vector<float> expected;
  } cases[] = {
      {{0.2f, 0.9f, -0.5f, 0.1f}, 0.9f, {0.2f, 0.9f, -0.5f, 0.1f}},      // below 1: unscaled
      {{2.5f, 1.0f, -0.5f, 0.25f}, 2.5f, {1.0f, 0.4f, -0.2f, 0.1f}},     // times 0.4
      {{-0.2f, -0.1f, 0.0f, -3.0f}, 0.0f, {-0.2f, -0.1f, 0.0f, -3.0f}},  // nothing above 0
  };
  for (const auto& c : cases) {
    HeightGrid g(2, 2);
    std::copy(c.cells.begin(), c.cells.end(), g.cells().begin());
    Heightmapbuilder::normalise(g, c.top);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(g.cells()[i], c.expected[i]) << c.top;
  }
  // The fill tracks the top itself: every height 3.05 becomes 1.
  ConstantBuilder high(1, 0.5, 0, 0, 0);
  high.b.HeightMultiplier = 10;
  high.b.Heightmap = HeightGrid(4, 4);
  high.b.fillHeightmap();
  for (float h : high.b.Heightmap.cells()) EXPECT_FLOAT_EQ(h, 1.0f);
}

TEST(Heightmapbuilder, AllThreadCountsGiveTheSameBits) {
  const HeightGrid one = fill(257, 586, 1, 6);
  float top = 0;
  for (float h : one.cells()) top = std::max(top, h);
  EXPECT_FLOAT_EQ(top, 1.0f);  // this seed and multiplier normalise, so that path is covered too
  // Many more threads than cores: some finish their blocks early and take over others' rows.
  for (int threads : {2, 3, 8, 0, 60, 256}) {
    const HeightGrid many = fill(257, 586, threads, 6);
    ASSERT_EQ(many.cells().size(), one.cells().size());
    EXPECT_EQ(std::memcmp(many.cells().data(), one.cells().data(), one.cells().size() * 4), 0)
        << threads << " threads";
  }
  const HeightGrid unscaled = fill(129, 77, 1, 1);
  EXPECT_EQ(fill(129, 77, 5, 1), unscaled);
}

TEST(Heightmapbuilder, JobFillsTheGridAndCanBeAbortedBetweenRows) {
  Heightmapbuilder job;
  job.Heightmap = HeightGrid(65, 65);
  job.TerrainSeed = 293;
  job.TerrainSize = {2000, 600, 2000};
  job.HeightmapScale = {31.25f, 31.25f};
  job.BumpMultiplier = 1;
  job.Start();
  while (!job.Update()) std::this_thread::yield();
  EXPECT_EQ(job.Heightmap, fill(65, 293, 1));
  EXPECT_NE(job.Heightmap, HeightGrid(65, 65));

  Heightmapbuilder big;
  big.Heightmap = HeightGrid(4097, 4097);
  big.HeightmapScale = {0.5f, 0.5f};
  big.ThreadCount = 1;
  big.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  big.Abort();
  EXPECT_FALSE(big.IsDone());
  EXPECT_FALSE(big.Update());
  // One thread fills the rows in order; the worker stopped long before the last one.
  const float* last = big.Heightmap.row(4096);
  EXPECT_TRUE(std::all_of(last, last + 4097, [](float h) { return h == 0.0f; }));
}
