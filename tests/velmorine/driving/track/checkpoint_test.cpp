// The checkpoint chain with real trigger volumes: a body on the "Player" layer flies through the
// checkpoints created along a chain of spawn positions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/render/render_components.hpp"
#include "velmorine/driving/register_driving.hpp"
#include "velmorine/driving/track/checkpoint_born_position_script.hpp"
#include "velmorine/driving/track/checkpoint_script.hpp"
#include "velmorine/race/race_fixture.hpp"

namespace velmorine {
namespace {

// Runs checkpoints from the real assets under a started mission whose level needs seven of them,
// hence the "/7" in the expected texts.
class CheckpointTest : public testing::RaceFixture {
 protected:
  static void frames(int n) { engine::Engine::instance().runFrames(n); }
  void SetUp() override {
    RaceFixture::SetUp();
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    engine::SceneLoader::clearCache();
    // The checkpoint template is loaded by path when a spawn position needs it, so its component
    // types must be registered by then.
    engine::registerPhysicsComponents();
    engine::registerRenderComponents();
    registerDrivingComponents();
    startMission("Saleen", 0);  // checkpoint mode
  }

  // Spawn positions along +z; each names the next as its only neighbour.
  std::vector<CheckpointBornPositionScript*> chain(int count) {
    // Positions lie at z = 0, 10, 20 and so on. Nothing is marked as starter here: the test sets
    // isStarter on one before running the first frame.
    std::vector<CheckpointBornPositionScript*> born;
    for (int i = 0; i < count; ++i) {
      engine::GameObject* o = engine::GameObject::create("Born" + std::to_string(i));
      o->transform().setPosition({0, 1.5f, 10.0f * i});
      auto& b = o->addComponent<CheckpointBornPositionScript>();
      b.checkpointPrefab = "Checkpoints/Checkpoint";
      born.push_back(&b);
    }
    // Linked in a second pass, once every position exists. The last one keeps an empty list, which
    // is what ends the chain.
    for (int i = 0; i + 1 < count; ++i) born[i]->nearPositions = {born[i + 1]};
    return born;
  }

  // A body flying along +z; its two colliders sit on child objects on `colliderLayer`.
  engine::Rigidbody& flyer(const char* rootLayer, const char* colliderLayer, float z) {
    engine::GameObject* car = engine::GameObject::create("Car");
    car->setLayer(engine::Layers::index(rootLayer));
    car->transform().setPosition({0, 1, z});
    auto& body = car->addComponent<engine::Rigidbody>();
    // Without gravity the body keeps its height and speed, so arrival times follow from distance
    // over velocity.
    body.setUseGravity(false);
    // Boxes 1 wide centred at -0.6 and 0.6 leave a 0.2 gap, so one car enters a trigger as two
    // separate colliders.
    for (float x : {-0.6f, 0.6f}) {
      engine::GameObject* part = engine::GameObject::create("Part");
      part->setLayer(engine::Layers::index(colliderLayer));
      part->transform().setParent(&car->transform(), false);
      part->transform().setLocalPosition({x, 0, 0});
      part->addComponent<engine::BoxCollider>().size = {1, 1, 2};
    }
    return body;
  }

  // Looks at root objects only and leaves out those destroyed but not yet removed. Results follow
  // scene order, which the tests use to take the newer checkpoint as the second entry.
  static std::vector<CheckpointScript*> checkpoints() {
    std::vector<CheckpointScript*> out;
    for (engine::GameObject* root : engine::Engine::instance().activeScene().rootObjects())
      if (!root->isDestroyed())
        if (auto* c = root->getComponent<CheckpointScript>()) out.push_back(c);
    return out;
  }
};

TEST_F(CheckpointTest, PlayerPassesEachCheckpointOnceAndTheChainMovesOn) {
  auto born = chain(3);
  born[0]->isStarter = true;
  frames(1);
  auto first = checkpoints();
  ASSERT_EQ(first.size(), 1u);
  // The starter creates the checkpoint at its neighbour, z = 10, and not at its own z = 0.
  EXPECT_NEAR(first[0]->transform().position().z, 10, 1e-4f);
  EXPECT_EQ(first[0]->parentPosition.get(), born[1]);
  // The goal lies 2.5 below the spawn position: 1.5 - 2.5 = -1.
  EXPECT_NEAR(game().session().goalPosition.y, 1.5f - 2.5f, 1e-4f);
  EXPECT_EQ(game().session().checkPointInfo, "0/7");

  const float clock = game().session().timerTime;
  const float bonus = game().getCurrentLevel().checkPointTimeToAdd;
  flyer("Player", "Player", 2).setVelocity({0, 0, 10});
  auto* box = first[0]->gameObject().getComponent<engine::BoxCollider>();
  // Stops in the frame the trigger switches itself off, which comes before the pass is counted.
  // The limit of 200 frames keeps a missed trigger from looping forever.
  for (int i = 0; i < 200 && box->enabled(); ++i) frames(1);
  ASSERT_FALSE(box->enabled());
  for (auto* post : first[0]->gameObject().getComponentsInChildren<engine::CapsuleCollider>())
    EXPECT_FALSE(post->enabled());
  // Passing has two steps: contact disables the colliders at once, which keeps the second box from
  // counting again, and the pass itself follows about 0.2 s later. The 0.15 s and 0.1 s advances
  // below fall on either side of that moment.
  EXPECT_FALSE(first[0]->passed);
  EXPECT_EQ(game().session().checkPointInfo, "0/7");

  advanceGameTime(0.15);
  EXPECT_EQ(game().session().checkPointInfo, "0/7");
  advanceGameTime(0.1);
  EXPECT_EQ(game().session().checkPointInfo, "1/7");           // one pass for two colliders
  EXPECT_FLOAT_EQ(game().session().timerTime, clock + bonus);  // no race clock runs here
  EXPECT_TRUE(first[0]->passed);
  auto now = checkpoints();
  ASSERT_EQ(now.size(), 2u);  // the next one waits at the neighbour while the passed one shrinks
  EXPECT_NEAR(now[1]->transform().position().z, 20, 1e-4f);

  // The second checkpoint's spawn position has no neighbour: the chain ends there.
  advanceGameTime(1.5);
  // The second checkpoint is 10 m further on at 10 m/s, so it is touched about 1 s after the first
  // and counted 0.2 s later. By now roughly 1.75 s have gone by since the first contact.
  EXPECT_EQ(game().session().checkPointInfo, "2/7");
  advanceGameTime(2);
  EXPECT_TRUE(checkpoints().empty());
}

TEST_F(CheckpointTest, PassedCheckpointShrinksAndDriftsAwayInAboutSixtyFourFrames) {
  auto born = chain(2);
  born[0]->isStarter = true;
  frames(1);
  CheckpointScript* c = checkpoints().at(0);
  const engine::Vec3 start = c->transform().position();
  const engine::Vec3 startScale = c->transform().localScale();
  // Called directly, so neither a flying body nor the delay after contact plays a part in the
  // frame count.
  c->makePassed();
  engine::Ref<engine::GameObject> alive(&c->gameObject());
  frames(10);
  const engine::Vec3 drifted = c->transform().position();
  // Ten frames move it by 7 on each axis, 0.7 per frame, and scale it by 0.93 each time, to about
  // 0.48 of its size. Both steps go by frames, not by elapsed time.
  EXPECT_NEAR(drifted.x, start.x - 7, 1e-3f);
  EXPECT_NEAR(drifted.y, start.y + 7, 1e-3f);
  EXPECT_NEAR(c->transform().localScale().x, startScale.x * std::pow(0.93f, 10.0f), 1e-4f);
  int n = 10;
  // The count includes the ten frames already run and ends when the object is marked destroyed or
  // the reference turns null. 0.93 to the 64th power is about 0.0096, the first power below one
  // hundredth.
  while (alive && !alive->isDestroyed() && n < 200) {
    frames(1);
    ++n;
  }
  EXPECT_NEAR(n, 64, 1);
  EXPECT_EQ(game().session().checkPointInfo, "1/7");
}

TEST_F(CheckpointTest, OnlyTheColliderObjectsLayerCounts) {
  auto born = chain(2);
  born[0]->isStarter = true;
  frames(1);
  CheckpointScript* c = checkpoints().at(0);
  flyer("Player", "Default", 2)
      .setVelocity({0, 0, 10});  // a "Player" root, but its colliders are not
  // Two seconds at 10 m/s carry the body from z = 2 to about z = 22, right through the checkpoint
  // at z = 10. The trigger staying enabled shows that the contact was ignored, not just left
  // uncounted.
  advanceGameTime(2);
  EXPECT_FALSE(c->passed);
  EXPECT_TRUE(c->gameObject().getComponent<engine::BoxCollider>()->enabled());
  EXPECT_EQ(game().session().checkPointInfo, "0/7");
}

}  // namespace
}  // namespace velmorine
