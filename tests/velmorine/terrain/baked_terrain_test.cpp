/*
 * Builds terrains from seed text and compares their height ranges, then checks that a refused
 * resolution is logged. In both tests the object is switched off while the fields are set, because
 * activation is what starts the build.
 */
#include "velmorine/terrain/baked_terrain.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "support/engine_fixture.hpp"

namespace {

class BakedTerrainTest : public testing_support::EngineTest {};

TEST_F(BakedTerrainTest, AFixedSeedGivesTheSameLandscapeWithAMeshToDraw) {
  auto make = [](const char* seed) {
    engine::GameObject* o = engine::GameObject::create("hills");
    o->setActive(false);
    auto& t = o->addComponent<velmorine::BakedTerrain>();
    t.seedText = seed;
    t.size = {400, 90, 400};
    t.resolution = 65;
    o->setActive(true);
    return &t;
  };
  auto* a = make("mountains-3");
  auto* b = make("mountains-3");
  auto* c = make("mountains-4");
  // Exact equality is meant: the same seed must repeat the same heights, without a tolerance.
  EXPECT_EQ(a->maxHeight(), b->maxHeight());
  EXPECT_EQ(a->minHeight(), b->minHeight());
  EXPECT_NE(a->maxHeight(), c->maxHeight());
  EXPECT_LT(a->minHeight(), a->maxHeight());
  auto* renderer = a->gameObject().getComponent<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(renderer->mesh());
}

TEST_F(BakedTerrainTest, AResolutionTheGeneratorRefusesIsReported) {
  engine::LogCapture log;
  engine::GameObject* o = engine::GameObject::create("bad");
  o->setActive(false);
  o->addComponent<velmorine::BakedTerrain>().resolution = 100;
  o->setActive(true);
  EXPECT_TRUE(log.contains("BakedTerrain"));
  // A refused build adds no renderer, so there is nothing half-made to draw.
  EXPECT_EQ(o->getComponent<engine::MeshRenderer>(), nullptr);
}

}  // namespace
