#include "engine/core/render_poses.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"

namespace engine {
namespace {

class RenderPosesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::instance().reset();
    RenderPoses::setEnabled(true);
  }
  void TearDown() override {
    RenderPoses::setEnabled(false);
    Engine::instance().reset();
  }
};

TEST_F(RenderPosesTest, ABodyAndItsChildrenAreDrawnPartOfTheWayBetweenSteps) {
  GameObject* car = GameObject::create("Car");
  GameObject* wheel = GameObject::create("Wheel");
  wheel->transform().setParent(&car->transform(), false);
  wheel->transform().setLocalPosition({1, 0, 0});
  car->transform().setPosition({2, 0, 0});
  // The frame's game time lies a quarter of a step past the last step.
  Engine::instance().runFrame();
  double stepTime = double(Time::time()) - 0.25 * Time::kFixedDeltaTime;
  RenderPoses::stepped(car->transform(), {{0, 0, 0}, {}}, {{2, 0, 0}, {}}, stepTime);
  EXPECT_NEAR(RenderPoses::fraction(), 0.25f, 1e-3f);
  EXPECT_NEAR(RenderPoses::pose(car->transform()).position.x, 0.5f, 1e-3f);
  Mat4 w = RenderPoses::worldMatrix(wheel->transform());
  EXPECT_NEAR(w.at(0, 3), 1.5f, 1e-3f);  // 0.5 + its own metre
  // The transform keeps the stepped pose.
  EXPECT_FLOAT_EQ(car->transform().position().x, 2);

  // Moved by game code since the step (a repair, a teleport): drawn where it is.
  car->transform().setPosition({10, 0, 0});
  EXPECT_FLOAT_EQ(RenderPoses::pose(car->transform()).position.x, 10);
  EXPECT_NEAR(RenderPoses::worldMatrix(wheel->transform()).at(0, 3), 11, 1e-4f);
}

TEST_F(RenderPosesTest, OffOrForgottenBodiesAreDrawnAsTheyAre) {
  GameObject* car = GameObject::create("Car");
  car->transform().setPosition({2, 0, 0});
  RenderPoses::stepped(car->transform(), {{0, 0, 0}, {}}, {{2, 0, 0}, {}}, Time::time());
  RenderPoses::forget(car->transform());
  EXPECT_FLOAT_EQ(RenderPoses::pose(car->transform()).position.x, 2);
  RenderPoses::setEnabled(false);
  RenderPoses::stepped(car->transform(), {{0, 0, 0}, {}}, {{2, 0, 0}, {}}, Time::time());
  EXPECT_FLOAT_EQ(RenderPoses::pose(car->transform()).position.x, 2);
}

}  // namespace
}  // namespace engine
