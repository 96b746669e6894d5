/*
 * Tests the component that plants trees and lays grass on the active terrain. The fixture points
 * the asset directory at a temporary folder with two tree templates and makes a flat, dry terrain
 * the active one. The tests then reshape the ground or swap asset files, call a generator and read
 * prototypes, tree instances and detail layers back from the terrain; the last one loads the
 * settings from a scene file. The generators reach the terrain through the active pointer and the
 * assets by name, so both must be in place before a call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/terrain/terrain.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/terrain/register_terrain.hpp"
#include "velmorine/terrain/terrain_foliage.hpp"

using engine::Terrain;
using velmorine::TerrainFoliage;
namespace fs = std::filesystem;

namespace {

class FoliageTest : public testing_support::EngineTest {
 protected:
  Terrain terrain;
  fs::path dir;
  fs::path previousAssets;

  void SetUp() override {
    EngineTest::SetUp();
    previousAssets = engine::DataPaths::assetsDir();
    // The process id and the test name keep this folder apart from those of other tests, even when
    // several test processes run at once.
    dir = fs::temp_directory_path() /
          ("velmorine-foliage-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "textures");
    engine::DataPaths::setAssetsDir(dir);
    // Templates cached by an earlier test would otherwise hide the files written below.
    engine::SceneLoader::clearCache();
    write("templates/BigTree.json", R"({"name": "BigTree"})");
    write("templates/Tree.json", R"({"name": "Tree"})");

    terrain.setHeightmapResolution(129);
    terrain.setAlphamapResolution(128);
    terrain.setDetailResolution(16);
    terrain.setSize({1280, 100, 1280});
    setHeights([](int, int) { return 0.3f; });
    // The terrain is a member of the fixture, so TearDown takes this pointer back before the
    // object dies.
    Terrain::setActiveTerrain(&terrain);
  }
  void TearDown() override {
    Terrain::setActiveTerrain(nullptr);
    engine::DataPaths::setAssetsDir(previousAssets);
    engine::SceneLoader::clearCache();
    fs::remove_all(dir);
    EngineTest::TearDown();
  }
  TerrainFoliage foliage;  // every setting 0, as a scene that sets none leaves them
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next line can read it.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  // `f` takes x before z, while the grid is indexed row first, as (z, x). It returns normalised
  // heights: 0.3 on a terrain 100 high is 30 world units.
  template <class F>
  void setHeights(F f) {
    engine::HeightGrid g(129, 129);
    for (int z = 0; z < 129; ++z)
      for (int x = 0; x < 129; ++x) g.at(z, x) = f(x, z);
    terrain.setHeights(0, 0, g);
  }
};

}  // namespace

TEST_F(FoliageTest, TreesGrowOnDryGroundBelowTheSteepnessLimit) {
  // Under water on the far left, flat dry ground next to it, a 45-degree ramp (steeper than
  // the limit of 40) on the right.
  setHeights([](int x, int) { return x < 32 ? 0.2f : x < 64 ? 0.3f : 0.3f + (x - 64) * 0.1f; });
  // In world units, unlike the heights above: 0.2 * 100 = 20 is under water, 0.3 * 100 = 30 is
  // dry. Samples lie 1280 / 128 = 10 units apart, so a rise of 0.1 * 100 = 10 per sample makes the
  // 45 degrees.
  foliage.waterLevel = 25;
  foliage.maxSteepness = 40;
  ASSERT_TRUE(foliage.GenerateFoliage());
  const auto& trees = terrain.treeInstances();
  ASSERT_FALSE(trees.empty());  // the noise mask lets trees grow on part of the flat ground
  ASSERT_EQ(terrain.treePrototypes().size(), 2u);
  EXPECT_EQ(terrain.treePrototypes()[0].templatePath, "BigTree");
  EXPECT_EQ(terrain.treePrototypes()[1].templatePath, "Tree");
  bool bothKinds[2] = {false, false};
  for (const engine::TreeInstance& t : trees) {
    EXPECT_LT(terrain.getSteepness(t.position.x, t.position.z), 40);
    // Instance positions are normalised, so y is scaled by the terrain height of 100 before it is
    // compared with the water level.
    EXPECT_GT(t.position.y * 100, 25);
    EXPECT_GE(t.heightScale, 0.75f);
    EXPECT_LE(t.heightScale, 1.5f);
    EXPECT_GE(t.widthScale, 0.5f);
    EXPECT_LE(t.widthScale, 1.25f);
    EXPECT_EQ(t.color, (engine::Color32{255, 255, 255, 255}));
    EXPECT_EQ(t.rotation, 0);
    bothKinds[t.prototypeIndex] = true;
  }
  EXPECT_TRUE(bothKinds[0] && bothKinds[1]);
  // At most one tree per alphamap cell, and every call draws a new mask.
  EXPECT_LE(trees.size(), 128u * 128u);
  // A copy, because `trees` is only a reference and the next call generates the trees anew.
  const auto first = trees;
  ASSERT_TRUE(foliage.GenerateFoliage());
  const auto& second = terrain.treeInstances();
  // The sizes are compared first, so second[0] is read only when `second` is as long as `first`,
  // which is known not to be empty.
  EXPECT_FALSE(second.size() == first.size() && second[0].position == first[0].position);
}

TEST_F(FoliageTest, ZeroLimitMeansSeventyAndWaterCoveredGroundGetsNoTrees) {
  setHeights([](int, int) { return 0.0f; });  // at the water level everywhere
  ASSERT_TRUE(foliage.GenerateFoliage());
  // The fallback is written back into the component: a limit of 0 reads as 70 after the call.
  EXPECT_EQ(foliage.maxSteepness, 70);
  EXPECT_TRUE(terrain.treeInstances().empty());
  // The prototypes are registered even when no tree finds a place.
  EXPECT_EQ(terrain.treePrototypes().size(), 2u);
}

TEST_F(FoliageTest, FoliageLeavesGrassAloneAndClearingKeepsTheRest) {
  ASSERT_TRUE(foliage.GenerateGrass());
  ASSERT_TRUE(foliage.GenerateFoliage());
  EXPECT_EQ(terrain.detailPrototypes().size(), 2u);
  EXPECT_EQ(terrain.getDetailLayer(0, 0, 16, 16, 1), engine::DetailGrid(16, 16, 10));
  const std::size_t trees = terrain.treeInstances().size();
  TerrainFoliage::ClearTrees();
  EXPECT_TRUE(terrain.treePrototypes().empty());
  // ClearTrees empties the prototype list only; the planted instances stay, so their prototype
  // indices then point at nothing until prototypes are set again.
  EXPECT_EQ(terrain.treeInstances().size(), trees);
  TerrainFoliage::ClearGrass();
  EXPECT_TRUE(terrain.detailPrototypes().empty());
}

TEST_F(FoliageTest, GrassFillsEveryCellWithTenWhateverTheDensity) {
  write("textures/Grass.png", "not checked here");
  for (int density : {0, 1, 40}) {
    foliage.grassDensity = density;
    ASSERT_TRUE(foliage.GenerateGrass());
    EXPECT_EQ(foliage.grassDensity, density == 0 ? 5 : density);
    // Still two after the second and third pass: a new call replaces the prototypes instead of
    // appending to them.
    ASSERT_EQ(terrain.detailPrototypes().size(), 2u);
    for (int layer = 0; layer < 2; ++layer)
      EXPECT_EQ(terrain.getDetailLayer(0, 0, 16, 16, layer), engine::DetailGrid(16, 16, 10));
  }
  EXPECT_EQ(terrain.detailPrototypes()[0].texture, "Grass");
  EXPECT_EQ(terrain.detailPrototypes()[1].texture, "");  // "Grass2" is missing: no texture
}

TEST_F(FoliageTest, TreeResourcesMissingOrOfAnotherKind) {
  fs::remove(dir / "templates/Tree.json");
  // Without this the deleted template could still be served from the cache.
  engine::SceneLoader::clearCache();
  engine::LogCapture log;
  ASSERT_TRUE(foliage.GenerateFoliage());
  EXPECT_EQ(terrain.treePrototypes()[1].templatePath, "");  // missing: no template
  EXPECT_TRUE(log.contains("\"Tree\" not found"));

  const auto before = terrain.treeInstances();
  // With the template gone as well, the name BigTree now leads to an image.
  write("textures/BigTree.png", "an image");
  fs::remove(dir / "templates/BigTree.json");
  engine::SceneLoader::clearCache();
  EXPECT_FALSE(foliage.GenerateFoliage());  // a texture is not a tree: the pass stops
  EXPECT_TRUE(log.contains("\"BigTree\" is not an object template"));
  // The failed pass leaves the number of trees from the successful one above unchanged.
  EXPECT_EQ(terrain.treeInstances().size(), before.size());

  Terrain::setActiveTerrain(nullptr);
  EXPECT_FALSE(foliage.GenerateFoliage());
  EXPECT_FALSE(foliage.GenerateGrass());
  // One message from each of the two generators.
  EXPECT_EQ(log.count("needs an active terrain"), 2);
}

TEST_F(FoliageTest, SceneFilesSetTheComponentsSettings) {
  // The loader has to know the component type before it meets "TerrainFoliage" in the scene file.
  velmorine::registerTerrainComponents();
  fs::create_directories(dir / "scenes");
  write("scenes/forest.json", R"({"objects":[{"name":"Foliage","components":[
      {"type":"TerrainFoliage","waterLevel":12.5,"maxSteepness":35,"grassDensity":3}]}]})");
  engine::SceneManager::loadScene("forest");
  auto* loaded = engine::GameObject::find("Foliage");
  ASSERT_NE(loaded, nullptr);
  auto* c = loaded->getComponent<TerrainFoliage>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->waterLevel, 12.5f);
  EXPECT_EQ(c->maxSteepness, 35);
  EXPECT_EQ(c->grassDensity, 3);
}
