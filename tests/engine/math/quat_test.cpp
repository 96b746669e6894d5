#include "engine/math/quat.hpp"

#include <gtest/gtest.h>

#include "math_expect.hpp"

using namespace engine;
using math_expect::near;
using math_expect::sameRotation;

namespace {

TEST(QuatEuler, EachAxisTurnsTheWayTheSceneDataExpects) {
  struct Case {
    Vec3 euler, vector, rotated;
  } cases[] = {
      {{0, 90, 0}, Vec3::forward(), Vec3::right()},  // yaw right
      {{0, -90, 0}, Vec3::forward(), -Vec3::right()},
      {{90, 0, 0}, Vec3::forward(), -Vec3::up()},  // pitch down
      {{0, 0, 90}, Vec3::right(), Vec3::up()},     // roll
      {{0, 180, 0}, Vec3::right(), -Vec3::right()},
      // Order: z first, then x, then y.
      {{90, 90, 0}, Vec3::forward(), -Vec3::up()},    // pitched down, then the yaw keeps it down
      {{0, 90, 90}, Vec3::up(), Vec3::forward()},     // rolled to -x, then yawed to forward
      {{90, 0, 90}, Vec3::right(), Vec3::forward()},  // rolled to up, then pitched forward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    Quat q = Quat::euler(c.euler);
    math_expect::unit(q);
    near(q * c.vector, c.rotated);
  }
}

TEST(QuatEuler, AnglesReadBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}}, {{-30, -90, 10}, {330, 270, 10}}, {{0, 0, -45}, {0, 0, 315}},
      {{350, 725, 5}, {350, 5, 5}}, {{45, 180, 270}, {45, 180, 270}}, {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    near(Quat::euler(c.in).eulerAngles(), c.out, 0.02f);
  }
}

TEST(QuatEuler, ReadBackAnglesGiveTheSameRotationEverywhere) {
  // Over a grid that includes pitch past 90 and the gimbal-lock poles, the angles read back are
  // in range and rebuild the same rotation (angles themselves may differ at and past the poles).
  for (float x = -180; x <= 180; x += 30)
    for (float y = -180; y <= 180; y += 45)
      for (float z = -180; z <= 180; z += 60) {
        SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
        Quat q = Quat::euler(x, y, z);
        Vec3 e = q.eulerAngles();
        for (float a : {e.x, e.y, e.z}) {
          EXPECT_GE(a, 0.0f);
          EXPECT_LT(a, 360.0f);
        }
        sameRotation(Quat::euler(e), q, 0.1f);
      }
}

TEST(Quat, AngleAxisAgreesWithEulerAndInverseUndoes) {
  sameRotation(Quat::angleAxis(90, Vec3::up()), Quat::euler(0, 90, 0));
  sameRotation(Quat::angleAxis(-30, {2, 0, 0}), Quat::euler(-30, 0, 0));  // axis normalised
  Quat q = Quat::euler(20, 130, -70);
  Vec3 v{1, 2, 3};
  near(q.inverse() * (q * v), v);
  sameRotation(q * q.inverse(), Quat::identity());
  near(q * v, Vec3(q * v).normalized() * v.length());  // rotation keeps length
}

TEST(Quat, CompositionAppliesTheRightHandFirst) {
  Quat yaw = Quat::euler(0, 90, 0), pitch = Quat::euler(90, 0, 0);
  Vec3 v = Vec3::forward();
  near((yaw * pitch) * v, yaw * (pitch * v));
  near((yaw * pitch) * v, -Vec3::up());
  near((pitch * yaw) * v, Vec3::right());
}

TEST(Quat, AngleBetweenRotations) {
  struct Case {
    Quat a, b;
    float degrees;
  } cases[] = {
      {Quat::identity(), Quat::euler(0, 90, 0), 90},
      {Quat::euler(0, 10, 0), Quat::euler(0, 350, 0), 20},  // the short way
      {Quat::identity(), Quat::euler(180, 0, 0), 180},
      {Quat::euler(30, 40, 50), Quat::euler(30, 40, 50), 0},
      {Quat::euler(0, 90, 0), Quat{0, -0.7071068f, 0, -0.7071068f}, 0},  // -q is the same
  };
  for (const Case& c : cases) EXPECT_NEAR(angle(c.a, c.b), c.degrees, 0.05f);
}

TEST(Slerp, MovesAtAConstantRateAlongTheShortArc) {
  struct Case {
    Quat a, b;
  } cases[] = {
      {Quat::identity(), Quat::euler(0, 90, 0)},
      {Quat::euler(0, 10, 0), Quat::euler(0, 350, 0)},  // b and -b: 20 degrees, not 340
      {Quat::euler(10, 20, 30), Quat::euler(-60, 200, 5)},
      {Quat::euler(0, 0, 0), Quat::euler(0, 3, 0)},  // nearly equal: the linear fallback
  };
  for (const Case& c : cases) {
    float total = angle(c.a, c.b);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "total " << total << " t " << t);
      Quat s = slerp(c.a, c.b, t);
      math_expect::unit(s);
      EXPECT_NEAR(angle(c.a, s), t * total, 0.05f);
      EXPECT_NEAR(angle(s, c.b), (1 - t) * total, 0.05f);
    }
  }
}

TEST(Slerp, ClampsTAndNlerpStaysOnTheSameArc) {
  Quat a = Quat::euler(0, 20, 0), b = Quat::euler(0, 80, 0);
  sameRotation(slerp(a, b, -1), a);
  sameRotation(slerp(a, b, 2), b);
  sameRotation(nlerp(a, b, -1), a);
  sameRotation(nlerp(a, b, 2), b);
  // nlerp is not constant rate, but the midpoint of a symmetric arc is the same.
  sameRotation(nlerp(a, b, 0.5f), Quat::euler(0, 50, 0));
  sameRotation(nlerp(Quat::euler(0, 10, 0), Quat::euler(0, 350, 0), 0.5f), Quat::identity());
}

TEST(RotateTowards, StepsByAtMostTheLimit) {
  Quat from = Quat::identity(), to = Quat::euler(0, 100, 0);
  EXPECT_NEAR(angle(from, rotateTowards(from, to, 30)), 30, 0.05f);
  sameRotation(rotateTowards(from, to, 100), to);
  sameRotation(rotateTowards(from, to, 500), to);
  sameRotation(rotateTowards(to, to, 5), to);
}

TEST(LookRotation, ForwardLooksAlongTheDirectionWithUpKeptUp) {
  Vec3 directions[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, -1, 2}, {0.2f, -5, 0.1f}};
  for (Vec3 d : directions) {
    SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
    Quat q = Quat::lookRotation(d);
    math_expect::unit(q);
    near(q * Vec3::forward(), d.normalized());
    Vec3 up = q * Vec3::up(), right = q * Vec3::right();
    EXPECT_NEAR(right.y, 0, 1e-4f);  // no roll: the right axis stays level
    EXPECT_GT(up.y, 0);
  }
  sameRotation(Quat::lookRotation({0, 0, 5}), Quat::identity());
  sameRotation(Quat::lookRotation({1, 0, 0}), Quat::euler(0, 90, 0));
}

TEST(LookRotation, ZeroAndVerticalDirectionsGiveAUsableRotation) {
  EXPECT_EQ(Quat::lookRotation(Vec3::zero()), Quat::identity());
  for (Vec3 d : {Vec3::up(), -Vec3::up(), Vec3{0, 7, 0}}) {
    Quat q = Quat::lookRotation(d);
    math_expect::unit(q);
    near(q * Vec3::forward(), d.normalized());
  }
  // A custom up: looking forward with up along +x rolls the camera.
  near(Quat::lookRotation(Vec3::forward(), Vec3::right()) * Vec3::up(), Vec3::right());
}

TEST(Quat, NormalizedGivesUnitLengthAndIdentityForZero) {
  math_expect::unit(Quat{1, 2, 3, 4}.normalized());
  EXPECT_EQ(Quat(0, 0, 0, 0).normalized(), Quat::identity());
  sameRotation(Quat{0, 2, 0, 2}.normalized(), Quat::euler(0, 90, 0));
}

}  // namespace
