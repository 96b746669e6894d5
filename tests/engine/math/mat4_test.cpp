/*
 * Checks the 4x4 matrix builders against answers found another way: trs() poses against the same
 * scale, rotation and translation done through Quat, view and projection matrices against
 * hand-worked points. Inverses are judged by multiplying back to identity. The tests share only
 * constant poses and a comparison helper, so their order does not matter.
 */
#include "engine/math/mat4.hpp"

#include <gtest/gtest.h>

#include "math_expect.hpp"

using namespace engine;
using math_expect::near;

namespace {

void expectIdentity(const Mat4& m, float eps = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.at(r, c), r == c ? 1 : 0, eps) << r << "," << c;
}

struct Pose {
  Vec3 t;
  Vec3 euler;
  Vec3 s;
};
// No scale here is zero, because the inverse test reuses these poses and a zero scale has no
// inverse. The uneven scale in the third pose also shows up a scale applied after the rotation.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{10, -2, 5}, {0, 90, 0}, {1, 1, 1}},
    {{1, 2, 3}, {30, -45, 60}, {2, 0.5f, 3}},
    {{-100, 40, 7}, {170, 10, -90}, {0.25f, 0.25f, 0.25f}},
};

TEST(Mat4, TrsScalesThenRotatesThenTranslates) {
  Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 2, -3}, {4, 5, 6}};
  for (const Pose& p : kPoses) {
    Quat r = Quat::euler(p.euler);
    Mat4 m = Mat4::trs(p.t, r, p.s);
    for (Vec3 v : points) near(m.transformPoint(v), r * scale(v, p.s) + p.t, 1e-3f);
    EXPECT_EQ(m.at(3, 3), 1.0f);
  }
}

TEST(Mat4, InverseUndoesTransformsAndProjections) {
  for (const Pose& p : kPoses) {
    Mat4 m = Mat4::trs(p.t, Quat::euler(p.euler), p.s);
    expectIdentity(m * m.inverse());
    expectIdentity(m.inverse() * m);
  }
  Mat4 proj = Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000);
  expectIdentity(proj * proj.inverse(), 1e-3f);
}

TEST(Mat4, ProductAppliesTheRightFactorFirst) {
  Mat4 a = Mat4::trs({1, 2, 3}, Quat::euler(0, 90, 0), {1, 1, 1});
  Mat4 b = Mat4::trs({0, 0, 5}, Quat::euler(45, 0, 0), {2, 2, 2});
  for (Vec3 v : {Vec3{0, 0, 0}, Vec3{1, -1, 2}})
    near((a * b).transformPoint(v), a.transformPoint(b.transformPoint(v)), 1e-3f);
  near((Mat4::identity() * a).transformPoint({3, 4, 5}), a.transformPoint({3, 4, 5}));
}

TEST(Mat4, ViewPutsTheCameraAtTheOriginLookingDownPlusZ) {
  Vec3 eye{10, 5, -20};
  Quat rot = Quat::euler(0, 90, 0);  // looking along +x
  Mat4 view = Mat4::view(eye, rot);
  near(view.transformPoint(eye), Vec3::zero());
  near(view.transformPoint(eye + Vec3{7, 0, 0}), {0, 0, 7});   // ahead
  near(view.transformPoint(eye + Vec3{0, 2, 0}), {0, 2, 0});   // above
  // The yaw turns the camera's forward to +x and its right to -z, so a world offset of -3 in z
  // becomes +3 in view x.
  near(view.transformPoint(eye + Vec3{0, 0, -3}), {3, 0, 0});  // to the camera's right
}

TEST(Mat4, PerspectiveMapsNearAndFarToTheClipRange) {
  const float n = 0.5f, f = 200, aspect = 2;
  Mat4 p = Mat4::perspective(90, aspect, n, f);
  struct Case {
    Vec3 view, ndc;
  } cases[] = {
      {{0, 0, n}, {0, 0, -1}},
      {{0, 0, f}, {0, 0, 1}},
      {{0, n, n}, {0, 1, -1}},           // top edge at 45 degrees up (fov 90)
      {{n * aspect, 0, n}, {1, 0, -1}},  // right edge, widened by the aspect
      {{-f * aspect, -f, f}, {-1, -1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view.x << "," << c.view.y << "," << c.view.z);
    // These hold only if transformPoint() divides by clip w. In the last case x is -400, the
    // aspect of 2 makes it -200, and dividing by w = 200 gives -1.
    near(p.transformPoint(c.view), c.ndc, 1e-3f);
  }
  // Clip w is the view depth (left-handed: in front is positive).
  EXPECT_NEAR(p.transform({0, 0, 10, 1}).w, 10, 1e-5f);
}

TEST(Mat4, OrthographicMapsTheHalfHeightToTheEdges) {
  // Half height 0.5 times aspect 1.5 gives a half width of 0.75. Depths -1 to 10 map to -1 to 1,
  // so the midpoint 4.5 gives 0.
  Mat4 o = Mat4::orthographic(0.5f, 1.5f, -1, 10);
  near(o.transformPoint({0.75f, 0.5f, -1}), {1, 1, -1});
  near(o.transformPoint({-0.75f, -0.5f, 10}), {-1, -1, 1});
  near(o.transformPoint({0, 0, 4.5f}), {0, 0, 0});
  EXPECT_EQ(o.transform({1, 1, 1, 1}).w, 1.0f);
}

}  // namespace
