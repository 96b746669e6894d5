/*
 * Runs the texturing pass over a small active terrain and checks what it leaves in two places: the
 * terrain's alphamap and layer list, and the global shader colours and bump textures. Each layer
 * gets a weight per cell from a curve over height or slope, and the layers are laid over each
 * other in list order. Constant curves make the blending arithmetic visible on its own, and
 * stepped curves then show which terrain value each one reads. The last test expects a refused
 * pass to leave the layers alone.
 */
#include <gtest/gtest.h>

#include "engine/platform/log.hpp"
#include "engine/terrain/shader_globals.hpp"
#include "engine/terrain/terrain.hpp"
#include "velmorine/terrain/terrain_texturing.hpp"

using engine::AnimationCurve;
using engine::Terrain;
using velmorine::TerrainTexturing;
using velmorine::TTexture;

namespace {

// A constant curve gives the same weight at every height, so the result does not depend on the
// shape of the terrain.
TTexture byHeight(float v) {
  TTexture t;
  t.index = TTexture::kByHeight;
  t.heightCurve = AnimationCurve::constant(v);
  return t;
}

TTexture bySlope(float v) {
  TTexture t;
  t.index = TTexture::kBySlope;
  t.angleCurve = AnimationCurve::constant(v);
  return t;
}

class TexturingTest : public ::testing::Test {
 protected:
  Terrain terrain;
  void SetUp() override {
    terrain.setHeightmapResolution(17);
    terrain.setAlphamapResolution(8);
    terrain.setSize({160, 50, 160});
    Terrain::setActiveTerrain(&terrain);
    // The shader globals are shared by the whole process, so values published by an earlier test
    // would otherwise still be there.
    engine::ShaderGlobals::clear();
  }
  void TearDown() override { Terrain::setActiveTerrain(nullptr); }

  // Every cell of the alphamap holds `expected`.
  void expectEveryCell(const std::vector<float>& expected) {
    const engine::AlphamapArray a = terrain.getAlphamaps(0, 0, 8, 8);
    // The counts must match before expected[k] is indexed. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    ASSERT_EQ(a.layers(), static_cast<int>(expected.size()));
    for (int z = 0; z < 8; ++z)
      for (int x = 0; x < 8; ++x)
        for (int k = 0; k < a.layers(); ++k)
          ASSERT_FLOAT_EQ(a.at(z, x, k), expected[k]) << z << "," << x << " layer " << k;
  }
};

}  // namespace

// A later layer takes its share and scales every earlier layer by (1 - v), v unclamped.
TEST_F(TexturingTest, LaterLayersScaleTheEarlierOnes) {
  // With three layers of 1, 0.5 and 0.5 the first ends at 1 * 0.5 * 0.5 = 0.25, the second at 0.5
  // * 0.5 = 0.25 and the last keeps 0.5. A weight of 1.5 scales the layer below by 1 - 1.5, so 0.8
  // becomes -0.4.
  const struct {
    std::vector<TTexture> layers;
    std::vector<float> weights;
  } cases[] = {
      {{byHeight(1), bySlope(0.25f)}, {0.75f, 0.25f}},
      {{byHeight(0.5f),
        [] {
          TTexture t = byHeight(1);
          // A layer with this index weighs 0 although its height curve says 1, so the layer below
          // keeps its full 0.5.
          t.index = 2;
          return t;
        }()},
       {0.5f, 0}},
      {{byHeight(0.8f), bySlope(1.5f)}, {-0.4f, 1}},  // 1.5 clamps its own layer only
      {{byHeight(1), byHeight(0.5f), bySlope(0.5f)}, {0.25f, 0.25f, 0.5f}},
  };
  for (const auto& c : cases) {
    // The same terrain is used for all cases, so each pass must replace the layers of the one
    // before, also when their number changes.
    ASSERT_TRUE(TerrainTexturing::GenerateTexture(c.layers));
    expectEveryCell(c.weights);
  }
}

TEST_F(TexturingTest, HeightAndSlopeDriveTheirCurves) {
  // Left half at 40 % height, right half at 80 %; the ramp between is the only slope.
  engine::HeightGrid g(17, 17);
  for (int z = 0; z < 17; ++z)
    for (int x = 0; x < 17; ++x) g.at(z, x) = x < 4 ? 0.4f : 0.8f;
  terrain.setHeights(0, 0, g);
  TTexture high = byHeight(0);
  // The two heights, 0.4 and 0.8, lie outside the rising part from 0.5 to 0.6, so the weights are
  // exactly 0 or 1 and can be compared without a tolerance.
  high.heightCurve = AnimationCurve::linear(0.5f, 0, 0.6f, 1);  // only above 60 % height
  TTexture steep = bySlope(0);
  // The curve's input is the steepness as a fraction of 90 degrees, so 0.2 is 18. The step rises
  // 0.4 * 50 = 20 over one sample of 10, about 63 degrees, far past the end of the curve.
  steep.angleCurve = AnimationCurve::linear(0.1f, 0, 0.2f, 1);  // only above 18 degrees
  ASSERT_TRUE(TerrainTexturing::GenerateTexture({high, steep}));
  const engine::AlphamapArray a = terrain.getAlphamaps(0, 0, 8, 8);
  EXPECT_EQ(a.at(0, 1, 0), 0);  // low and flat
  EXPECT_EQ(a.at(0, 1, 1), 0);
  EXPECT_EQ(a.at(5, 7, 0), 1);  // high and flat
  EXPECT_EQ(a.at(5, 7, 1), 0);
  EXPECT_EQ(a.at(2, 3, 0), 0);  // the cliff at x = 3..4: steep, so rock covers the height layer
  EXPECT_EQ(a.at(2, 3, 1), 1);
}

TEST_F(TexturingTest, PublishesLayersColoursAndBumps) {
  TTexture sand = byHeight(1);
  sand.texture = "Sand";
  sand.tilesize = {4, 8};
  sand.color = {0.9f, 0.8f, 0.5f, 1};
  sand.bumpmap = "SandBump";
  sand.useBump = true;
  TTexture rock = bySlope(0);
  rock.texture = "Rock";
  rock.bumpmap = "RockBump";  // set but not used
  ASSERT_TRUE(TerrainTexturing::GenerateTexture({sand, rock}));
  ASSERT_EQ(terrain.terrainLayers().size(), 2u);
  EXPECT_EQ(terrain.terrainLayers()[0].texture, "Sand");
  EXPECT_EQ(terrain.terrainLayers()[0].tileSize, (engine::Vec2{4, 8}));
  // The number at the end of each global name is the layer's position in the list.
  EXPECT_EQ(engine::ShaderGlobals::color("_Color0"), sand.color);
  EXPECT_EQ(engine::ShaderGlobals::color("_Color1"), engine::Color::white());
  EXPECT_EQ(engine::ShaderGlobals::texture("_Bump0")->name, "SandBump");
  // Naming a bump map is not enough: without useBump the layer's slot gets a blank texture.
  EXPECT_EQ(engine::ShaderGlobals::texture("_Bump1"), engine::GlobalTexture::blankOfSize(8, 8));
}

TEST_F(TexturingTest, MissingCurveOrTerrainChangesNothing) {
  terrain.setTerrainLayers({{"Keep", {1, 1}}});
  TTexture noCurve;
  noCurve.index = TTexture::kBySlope;
  engine::LogCapture log;
  // The first layer is valid, yet nothing may be written: every layer has to pass the check before
  // the terrain is touched.
  EXPECT_FALSE(TerrainTexturing::GenerateTexture({byHeight(1), noCurve}));
  EXPECT_TRUE(log.contains("layer 1 has no angleCurve"));
  ASSERT_EQ(terrain.terrainLayers().size(), 1u);
  EXPECT_EQ(terrain.terrainLayers()[0].texture, "Keep");
  Terrain::setActiveTerrain(nullptr);
  EXPECT_FALSE(TerrainTexturing::GenerateTexture({byHeight(1)}));
  EXPECT_TRUE(log.contains("no active terrain"));
}
