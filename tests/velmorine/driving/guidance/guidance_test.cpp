/*
 * Checks the guides that lead a player through a mission: a pointer that turns its arrow toward
 * the session's goal as the camera sees it, and a route of waypoints followed by an arrow of its
 * own. The tests write the mission type, car and goal into the shared GameManager, run frames, and
 * then read rotations and active flags. Waypoint entries are delivered by calling the trigger
 * handler directly, so no physics takes part. The catalogue is restarted before and after each
 * test, because the game state is a singleton that would otherwise carry over.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/guidance/waypoint_controller.hpp"
#include "velmorine/driving/guidance/waypointer_script.hpp"
#include "velmorine/race/game_manager.hpp"

using namespace velmorine;
using engine::GameObject;
using engine::Vec3;

class GuidanceTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    velmorine::testing::restartCatalogue();
  }
  void TearDown() override {
    velmorine::testing::restartCatalogue();
    EngineTest::TearDown();
  }
  // The mission type travels only in the level record; the explicit game type is cleared so that a
  // value left by an earlier call can't compete with it.
  static void play(const std::string& gameType) {
    GameManager::instance().gameType = GameManager::GameType::NONE;
    GameManager::instance().currentLevel = Level(0, "1 - Test", gameType, "city");
  }
  // A pointer object with its arrow child.
  static GameObject* makePointer() {
    GameObject* pointer = GameObject::create("Pointer");
    GameObject* arrow = GameObject::create("Arrow");
    arrow->transform().setParent(&pointer->transform());
    pointer->addComponent<WaypointerScript>();
    return pointer;
  }
  // Relies on makePointer() giving the pointer a single child, which is therefore child 0.
  static GameObject* arrowOf(GameObject* pointer) {
    return &pointer->transform().child(0)->gameObject();
  }
};

TEST_F(GuidanceTest, PointerArrowStaysHiddenOutsideCheckpointMissions) {
  for (const char* type : {"lap", "racing", "jump", "online"}) {
    play(type);
    GameObject* p = makePointer();
    frames(3);
    EXPECT_FALSE(arrowOf(p)->activeSelf()) << type;
    GameObject::destroy(p);
    frames(1);
  }
}

TEST_F(GuidanceTest, PointerHidesWhilePausedAndConvergesOnAGoalAhead) {
  play("checkpoints");
  GameObject* p = makePointer();
  // Starts 80 degrees off, so that ending at identity proves the pointer turned. The goal lies at
  // (5,0,105) - (5,0,5) = (0,0,100) from the car, which is straight along the camera's +z.
  p->transform().setEulerAngles({0, 80, 0});
  GameManager::instance().session().car.position = {5, 0, 5};
  GameManager::instance().session().car.cameraRotation = engine::Quat::identity();
  GameManager::instance().session().goalPosition = {5, 0,
                                                    105};  // straight ahead along the camera's view
  frames(1);
  EXPECT_TRUE(arrowOf(p)->activeSelf());
  frames(12);
  EXPECT_LT(engine::angle(p->transform().rotation(), engine::Quat::identity()), 0.1f);

  // A time scale of 0 is the pause. Hiding and showing must each take effect within one frame.
  engine::Time::setTimeScale(0);
  frames(1);
  EXPECT_FALSE(arrowOf(p)->activeSelf());
  engine::Time::setTimeScale(1);
  frames(1);
  EXPECT_TRUE(arrowOf(p)->activeSelf());

  // A goal to the right, with the camera turned right as well, is straight ahead on screen.
  GameManager::instance().session().goalPosition = {105, 0, 5};
  // The goal now bears 90 degrees from the car and the camera's yaw is 90 as well, so the
  // difference is 0 and the pointer must stay where it was.
  GameManager::instance().session().car.cameraRotation = engine::Quat::euler(0, 90, 0);
  frames(12);
  EXPECT_LT(engine::angle(p->transform().rotation(), engine::Quat::identity()), 0.1f);
  // With the camera still looking along +z the pointer turns right by 90 degrees.
  GameManager::instance().session().car.cameraRotation = engine::Quat::identity();
  frames(12);
  EXPECT_LT(engine::angle(p->transform().rotation(), engine::Quat::euler(0, 90, 0)), 0.1f);
}

// Adds a route under construction to the fixture. The raw pointers are good only while the route
// lives; a test that ends the route has to watch it through Ref.
class RouteTest : public GuidanceTest {
 protected:
  GameObject* route = nullptr;
  GameObject* arrow = nullptr;
  GameObject* car = nullptr;
  WaypointController* controller = nullptr;

  // `total` and `present` are separate so that a route can have gaps: build(3, {1, 3}) announces
  // three waypoints and leaves out the second. Waypoint n stands at z = 50n, so numbers 1 to 3 are
  // at 50, 100 and 150.
  void build(int total, std::vector<int> present) {
    arrow = GameObject::create("Waypoint Arrow");  // found by name, so authored active
    route = GameObject::create("Route");
    for (int n : present) {
      GameObject* w = GameObject::create("Waypoint " + std::to_string(n));
      w->transform().setPosition({0, 0, 50.0f * n});
      w->transform().setParent(&route->transform());
      w->addComponent<Waypoint>();
    }
    controller = &route->addComponent<WaypointController>();
    controller->AutoFindArrow = true;
    controller->TotalWaypoints = total;
    car = GameObject::create("Car");
    car->setTag("Player");
  }
  // `index` counts from 0 while the object names count from 1: index 0 is "Waypoint 1".
  void enter(int index, GameObject* who) {
    GameObject* w = controller->Waypoints[index].get();
    ASSERT_NE(w, nullptr);
    engine::TriggerEnter e{nullptr, who, who};
    w->getComponent<Waypoint>()->onTriggerEnter(e);
  }
};

TEST_F(RouteTest, PlayerEntriesAdvanceTheTargetAndTheLastRemovesTheRoute) {
  build(3, {1, 2, 3});
  frames(2);
  ASSERT_EQ(controller->WaypointArrow.get(), arrow);
  ASSERT_EQ(controller->Waypoints.size(), 3u);
  EXPECT_EQ(controller->CurrentWaypoint.get(), controller->Waypoints[0].get());
  // The waypoints lie along +z, so an arrow aimed down the route has no rotation.
  EXPECT_NEAR(engine::angle(arrow->transform().rotation(), engine::Quat::identity()), 0, 0.1f);

  GameObject* bystander = GameObject::create("Robot");
  enter(2, bystander);  // not tagged "Player": nothing changes
  // nextWP is 1 while the target is Waypoints[0], so it runs one ahead of the target's index.
  EXPECT_EQ(controller->nextWP, 1);

  enter(2, car);  // any waypoint advances the target
  EXPECT_EQ(controller->CurrentWaypoint.get(), controller->Waypoints[1].get());
  enter(0, car);
  EXPECT_EQ(controller->CurrentWaypoint.get(), controller->Waypoints[2].get());
  // The third player entry ends the route: the number of entries counts, not which waypoints were
  // entered (here 2, 0, 1). Ref reads null once its object is destroyed, where the raw pointers
  // would dangle.
  engine::Ref<GameObject> routeRef(route), arrowRef(arrow);
  enter(1, car);
  frames(1);
  EXPECT_EQ(routeRef.get(), nullptr);
  EXPECT_EQ(arrowRef.get(), nullptr);
}

TEST_F(RouteTest, MissingWaypointIsCreatedAtTheOriginAndLogged) {
  build(3, {1, 3});
  // Capturing has to start before the first frame, since that is when the missing waypoint is made
  // and logged.
  engine::LogCapture logs;
  frames(1);
  EXPECT_TRUE(logs.contains("Waypoint Controller created a new Waypoint: Waypoint 2"));
  GameObject* created = controller->Waypoints[1].get();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->name(), "Waypoint 2");
  EXPECT_EQ(created->transform().parent(), &route->transform());
  EXPECT_NEAR(created->transform().position().length(), 0, 1e-5);
  EXPECT_EQ(controller->newWaypoint.get(), created);
  // The gap is filled in place: "Waypoint 3" keeps index 2 and its own position, 50 * 3 = 150.
  EXPECT_EQ(controller->Waypoints[2]->transform().position().z, 150);
}

TEST_F(RouteTest, EmptyRouteIsRemovedAtStart) {
  build(0, {});
  engine::Ref<GameObject> routeRef(route);
  frames(2);
  EXPECT_EQ(routeRef.get(), nullptr);
}
