/*
 * Checks that, when a holder of missions is activated, only the mission whose name is the current
 * level's id stays active, and how such names are read as ids. The holder is filled while inactive
 * and then switched on, and the result is read at once, with no frame run in between.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/driving/guidance/level_manager.hpp"
#include "velmorine/race/game_manager.hpp"

using namespace velmorine;
using engine::GameObject;

class LevelManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    velmorine::testing::restartCatalogue();
  }
  void TearDown() override { EngineTest::TearDown(); }
};

TEST_F(LevelManagerTest, KeepsOnlyTheCurrentLevelsMissionActive) {
  GameManager::instance().gameType = GameManager::GameType::NONE;
  GameManager::instance().currentLevel = Level(3, "4 - Jump", "jump", "winter");
  engine::Engine::instance().beginBatch();
  GameObject* holder = GameObject::create("Missions");
  // Inactive until its children are complete, so that activating it finds the full set to choose
  // from.
  holder->setActive(false);
  holder->addComponent<LevelManager>();
  std::vector<GameObject*> missions;
  // The level's id is 3, so "3" stays; "0" and "5" are other ids, and "x3" is no whole number.
  for (const char* name : {"0", "3", "5", "x3"}) {
    GameObject* m = GameObject::create(name);
    m->transform().setParent(&holder->transform());
    m->addComponent<MissionObject>();
    missions.push_back(m);
  }
  GameObject* decor = GameObject::create("3");  // named like a mission but not marked as one
  decor->transform().setParent(&holder->transform());
  engine::Engine::instance().endBatch();

  holder->setActive(true);  // the spawner activates the holder
  EXPECT_FALSE(missions[0]->activeSelf());
  EXPECT_TRUE(missions[1]->activeSelf());
  EXPECT_FALSE(missions[2]->activeSelf());
  EXPECT_FALSE(missions[3]->activeSelf());
  EXPECT_TRUE(decor->activeSelf());
}

TEST(MissionObjectNames, OnlyWholeNumbersAreIds) {
  EXPECT_EQ(MissionObject::idFromName("0"), 0);
  EXPECT_EQ(MissionObject::idFromName("5"), 5);
  // The long number is rejected because it does not fit a 32-bit int.
  for (const char* bad : {"", "-1", "3 ", "x", "1.5", "99999999999"})
    EXPECT_EQ(MissionObject::idFromName(bad), -1) << bad;
}
