/*
 * Pins down how a camera maps between pixels, distances and world points, and which cameras are
 * listed and in what order. Each test starts from a reset engine with a 1280 by 720 screen, and
 * the expected pixels follow from that size. Screen points start at the bottom left with y going
 * up, and their z is the distance in front of the camera.
 */
#include "engine/render/camera.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace engine {
namespace {

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::instance().reset();
    Engine::instance().setScreenSize(1280, 720);
  }
  void TearDown() override { Engine::instance().reset(); }
};

TEST_F(CameraTest, TheUiCameraSpansHalfAUnitUpAndTheAspectSideways) {
  GameObject* o = GameObject::create("UICamera");
  o->transform().setPosition({0, 0, -10});
  auto& cam = o->addComponent<Camera>();
  cam.orthographic = true;
  cam.orthographicSize = 0.5f;
  float edge = 0.5f * 1280.0f / 720.0f;  // ≈ 0.889
  // The z of 10 is the distance from the camera at z = -10 to the plane z = 0.
  expectNear(cam.worldToScreenPoint({edge, 0.5f, 0}), {1280, 720, 10});
  expectNear(cam.worldToScreenPoint({-edge, -0.5f, 0}), {0, 0, 10});
  // In an orthographic view the pixel moves the ray's origin and leaves its direction alone, so
  // the right edge at mid height starts at x = edge and still points along +z.
  Ray r = cam.screenPointToRay({1280, 360});
  expectNear(r.direction, {0, 0, 1});
  EXPECT_NEAR(r.origin.x, edge, 1e-4f);
  EXPECT_NEAR(r.origin.y, 0, 1e-4f);
  expectNear(cam.screenToWorldPoint({640, 720, 10}), {0, 0.5f, 0});
}

TEST_F(CameraTest, PerspectiveRaysAndProjectionsAgree) {
  GameObject* o = GameObject::create("Cam");
  o->transform().setPosition({1, 2, 3});
  o->transform().setEulerAngles({20, 40, 0});
  auto& cam = o->addComponent<Camera>();
  cam.fieldOfView = 60;
  // The centre pixel looks straight ahead.
  expectNear(cam.screenPointToRay({640, 360}).direction, o->transform().forward());
  // Screen → world → screen round trip, and the ray passes through the world point.
  for (Vec3 p : {Vec3{100, 650, 7}, Vec3{1200, 20, 30}, Vec3{640, 360, 2}}) {
    Vec3 world = cam.screenToWorldPoint(p);
    // x and y are compared in pixels here, so the tolerance is wider than for world vectors.
    expectNear(cam.worldToScreenPoint(world), p, 2e-2f);
    Ray ray = cam.screenPointToRay({p.x, p.y});
    Vec3 toPoint = (world - ray.origin).normalized();
    expectNear(toPoint, ray.direction, 1e-3f);
  }
  // The top edge of the view is half the field of view above the forward axis.
  Vec3 top = cam.screenPointToRay({640, 720}).direction;
  // The arc cosine of the dot product is the angle only because both vectors have unit length.
  EXPECT_NEAR(std::acos(dot(top, o->transform().forward())) * kRad2Deg, 30, 0.05f);
  // A point behind the camera has a negative distance.
  EXPECT_LT(cam.worldToScreenPoint(o->transform().position() - o->transform().forward()).z, 0);
}

TEST_F(CameraTest, MainIsTheTaggedCameraAndDrawingFollowsDepth) {
  auto& world = GameObject::create("World")->addComponent<Camera>();
  world.depth = 0;
  GameObject* tagged = GameObject::create("Main");
  tagged->setTag("MainCamera");
  auto& main = tagged->addComponent<Camera>();
  main.depth = -1;
  auto& ui = GameObject::create("UICamera")->addComponent<Camera>();
  ui.depth = 1;
  EXPECT_EQ(Camera::main(), &main);
  // The list goes by ascending depth, -1, 0, 1, although the camera with depth 0 was created
  // first.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&main, &world, &ui}));
  // No untagged camera steps in when the tagged one goes inactive: the main camera becomes null.
  tagged->setActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&world, &ui}));
  ui.setEnabled(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&world}));
}

}  // namespace
}  // namespace engine
