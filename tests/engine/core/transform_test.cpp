#include <functional>
#include <utility>
#include <vector>

#include "engine/core/game_object.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

class TransformTest : public testing_support::EngineTest {};

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TransformTest, WorldAndLocalThroughAParent) {
  GameObject* parent = GameObject::create("p");
  GameObject* child = GameObject::create("c");
  parent->transform().setPosition({10, 0, 0});
  parent->transform().setRotation(Quat::euler(0, 90, 0));
  // Passing false keeps the child's local values, so its world pose now follows the parent.
  child->transform().setParent(&parent->transform(), false);
  child->transform().setLocalPosition({0, 0, 1});
  // Yaw 90 turns local forward (+z) into world +x.
  expectNear(child->transform().position(), {11, 0, 0});
  expectNear(parent->transform().forward(), {1, 0, 0});
  // Re-parenting with worldPositionStays keeps the world pose.
  child->transform().setParent(nullptr);
  expectNear(child->transform().position(), {11, 0, 0});
}

// World values are cached; after any change above a transform they must be exactly what the
// product of the local matrices gives, not merely close to it (replays depend on the bits).
TEST_F(TransformTest, CachedWorldValuesFollowEveryChangeAboveBitForBit) {
  GameObject* top = GameObject::create("top");
  GameObject* mid = GameObject::create("mid");
  GameObject* leaf = GameObject::create("leaf");
  GameObject* other = GameObject::create("other");
  Transform &t = top->transform(), &m = mid->transform(), &l = leaf->transform();
  m.setParent(&t, false);
  l.setParent(&m, false);
  t.setLocalPosition({1, 2, 3});
  m.setLocalPosition({0.5f, -1, 2});
  m.setLocalRotation(Quat::euler(10, 20, 30));
  l.setLocalPosition({0.25f, 0.125f, -4});
  l.setLocalRotation(Quat::euler(-5, 60, 0));
  other->transform().setLocalPosition({-7, 0, 1});
  other->transform().setLocalRotation(Quat::euler(0, -45, 0));
  const auto local = [](const Transform& x) {
    return Mat4::trs(x.localPosition(), x.localRotation(), x.localScale());
  };
  const auto expectFresh = [&](const char* after) {
    SCOPED_TRACE(after);
    Mat4 want = local(l);
    // (top * mid) * leaf: the association of the walk up the parents.
    if (const Transform* p = l.parent()) {
      Mat4 above = local(*p);
      if (p->parent()) above = local(*p->parent()) * above;
      want = above * want;
    }
    const Mat4 got = l.localToWorldMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << "element " << i;
    const Vec3 p = l.position();
    const Vec3 fromParent = l.parent()->localToWorldMatrix().transformPoint(l.localPosition());
    EXPECT_EQ(p.x, fromParent.x);
    EXPECT_EQ(p.y, fromParent.y);
    EXPECT_EQ(p.z, fromParent.z);
    const Quat r = l.rotation();
    const Quat wantRot = (l.parent()->rotation() * l.localRotation()).normalized();
    EXPECT_EQ(r.x, wantRot.x);
    EXPECT_EQ(r.w, wantRot.w);
    // The cached inverse takes a world point back to where it came from.
    expectNear(l.inverseTransformPoint(l.transformPoint({1, 2, 3})), {1, 2, 3}, 1e-3f);
  };
  expectFresh("set up");
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"top moved",
       [&] {
         t.setLocalPosition({4, 5, 6});
       }},
      {"top turned", [&] { t.setLocalRotation(Quat::euler(0, 90, 0)); }},
      {"top scaled",
       [&] {
         t.setLocalScale({2, 1, 0.5f});
       }},
      {"mid placed in the world",
       [&] {
         m.setPosition({3, 3, 3});
       }},
      {"mid moved to another parent", [&] { m.setParent(&other->transform(), false); }},
      {"other moved",
       [&] {
         other->transform().setLocalPosition({9, 9, 9});
       }},
      {"mid back, keeping its world pose", [&] { m.setParent(&t, true); }},
      {"top turned again", [&] { t.setRotation(Quat::euler(30, 0, 0)); }},
  };
  for (const auto& [name, change] : changes) {
    expectFresh("before");  // the caches are full when the change comes
    change();
    expectFresh(name);
  }
}

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
  GameObject* o = GameObject::create("o");
  // Negative angles come back with 360 added: -30 reads as 330 and -90 as 270.
  o->transform().setEulerAngles({-30, -90, 10});
  Vec3 e = o->transform().eulerAngles();
  expectNear(e, {330, 270, 10}, 1e-2f);
  EXPECT_NEAR(Quat::euler(0, 0, -45).eulerAngles().z, 315, 1e-2f);
}

TEST_F(TransformTest, LookRotationAndInterpolation) {
  Quat q = Quat::lookRotation({1, 0, 0});
  expectNear(q * Vec3::forward(), {1, 0, 0});
  // Halfway between two rotations nlerp agrees with slerp by symmetry, so 45 can be expected here.
  Quat half = nlerp(Quat::identity(), Quat::euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(half.eulerAngles().y, 45, 0.1f);
  Quat s = slerp(Quat::identity(), Quat::euler(0, 90, 0), 0.25f);
  EXPECT_NEAR(s.eulerAngles().y, 22.5f, 0.1f);
}

TEST_F(TransformTest, SmoothDampFollowsTheCriticallyDampedStep) {
  // One step by hand: T = 0.1, dt = 0.02 from 0 toward 1.
  float v = 0;
  float r = smoothDamp(0, 1, v, 0.1f, 0.02f);
  // omega is 2 / T and x is omega * dt. With d = -1, m is -0.4 and e about 0.670, so r comes to
  // about 0.062 and v to about 5.36.
  float omega = 20, x = 0.4f;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float d = -1, m = (0 + omega * d) * 0.02f;
  EXPECT_FLOAT_EQ(r, 1 + (d + m) * e);
  EXPECT_FLOAT_EQ(v, (0 - omega * m) * e);
  // Overshoot is clamped to the target with the rate zeroed.
  v = 1000;
  // Unclamped, a rate of 1000 would carry this step to about 14.4, far past 1.
  EXPECT_FLOAT_EQ(smoothDamp(0.99f, 1, v, 0.1f, 0.02f), 1.0f);
  EXPECT_EQ(v, 0.0f);
}

}  // namespace
