// Car replication: the correction numbers, the state record between an owner and its copy, the
// copy's player script, and no replication offline.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/time.hpp"
#include "engine/net/byte_stream.hpp"
#include "engine/net/state_record.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "online_fixture.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/players/online_player_script.hpp"

namespace velmorine {
namespace {

using engine::Quat;
using engine::Vec3;
using Pose = VehicleScript::Pose;

TEST(VehicleScriptCorrection, BlendsNearSnapsFarAndExtrapolatesAlongTheVelocity) {
  struct Case {
    const char* what;
    Vec3 current, received, velocity;
    float since, step;
    bool snapped;
    Vec3 expected;
  };
  const Case cases[] = {
      // 1.5 away, step 0.02: blended by 0.08 toward the received position.
      {"blend at 1.5", {0, 0, 0}, {1.5f, 0, 0}, {}, 0, 0.02f, false, {0.12f, 0, 0}},
      // 2.5 away: snapped onto it first.
      {"snap at 2.5", {0, 0, 0}, {2.5f, 0, 0}, {}, 0, 0.02f, true, {2.5f, 0, 0}},
      // A record 0.5 s old at 10 m/s along x: the target is 5 ahead, 6 from the copy, which
      // snaps there.
      {"extrapolated 5 ahead", {0, 0, 0}, {1, 0, 0}, {10, 0, 0}, 0.5f, 0.25f, true, {6, 0, 0}},
      {"near the target, blended", {5, 0, 0}, {1, 0, 0}, {10, 0, 0}, 0.5f, 0.25f, false, {6, 0, 0}},
      // Level with a car at 25 m/s whose record is 0.1 s old: 2.5 from the received position but
      // where the car is now, so it is not thrown back.
      {"not thrown back", {2.5f, 0, 0}, {0, 0, 0}, {25, 0, 0}, 0.1f, 0.02f, false, {2.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pose next = VehicleScript::correction({c.current, Quat::identity()}, c.received,
                                          Quat::identity(), c.velocity, c.since, c.step);
    EXPECT_EQ(next.snapped, c.snapped);
    EXPECT_NEAR(next.position.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(next.position.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(next.position.z, c.expected.z, 1e-4f);
  }
  EXPECT_FLOAT_EQ(VehicleScript::blendFactor(0.02f), 0.08f);
  EXPECT_FLOAT_EQ(VehicleScript::blendFactor(0.25f), 1.0f);
  EXPECT_FLOAT_EQ(VehicleScript::blendFactor(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(VehicleScript::blendFactor(-1.0f), 0.0f);

  // The rotation turns by the same factor (normalised interpolation), and all the way at 0.25 s.
  const Quat target = Quat::euler(0, 90, 0);
  Pose turned = VehicleScript::correction({{}, Quat::identity()}, {}, target, {}, 0, 0.02f);
  // (0, sin 45, 0, cos 45) weighted 0.08 and normalised: 2 atan(0.0566 / 0.9766) = 6.63 degrees.
  EXPECT_NEAR(turned.rotation.eulerAngles().y, 6.63f, 0.05f);
  Pose full = VehicleScript::correction({{}, Quat::identity()}, {}, target, {}, 0, 0.25f);
  EXPECT_NEAR(full.rotation.eulerAngles().y, 90, 1e-2f);
}

class VehicleScriptTest : public testing::OnlineFixture {
 protected:
  engine::GameObject* car(const std::string& name, Vec3 at) {
    engine::GameObject* o = engine::GameObject::create(name);
    o->transform().setPosition(at);
    o->addComponent<engine::Rigidbody>().setUseGravity(false);
    o->addComponent<engine::VehicleController>();
    return o;
  }
};

TEST_F(VehicleScriptTest, OfflineCarsCarryNoReplication) {
  game().gameType = GameManager::GameType::SPORT;
  engine::GameObject* offline = car("Saleen(Clone)", {});
  offline->addComponent<VehicleScript>();
  engine::Engine::instance().runFrame();
  EXPECT_EQ(offline->getComponent<VehicleScript>(), nullptr);
}

TEST_F(VehicleScriptTest, TheCopyTakesTheOwnersRecordAndFollowsIt) {
  // The owner: a human car; the copy: nobody's script, so it gets the online one.
  engine::GameObject* ownerCar = car("Saleen(Clone)", {0, 0, 0});
  ownerCar->addComponent<HumanPlayerScript>();
  auto& owner = ownerCar->addComponent<VehicleScript>();
  owner.isMine = true;
  engine::GameObject* copyCar = car("Ferrari(Clone)", {0, 0, 10});
  auto& copy = copyCar->addComponent<VehicleScript>();
  engine::Engine::instance().runFrame();
  ASSERT_NE(copyCar->getComponent<OnlinePlayerScript>(), nullptr);
  EXPECT_EQ(copy.playerScript.get(), copyCar->getComponent<OnlinePlayerScript>());
  EXPECT_EQ(owner.playerScript.get(), ownerCar->getComponent<HumanPlayerScript>());

  // One record, in order: the four inputs, position, rotation, velocity, angular velocity.
  auto* ownerVehicle = ownerCar->getComponent<engine::VehicleController>();
  ownerVehicle->input() = {0.5f, 1.0f, 0.0f, 1.0f};
  ownerCar->transform().setPosition({1, 0, 10.5f});
  ownerCar->transform().setRotation(Quat::euler(0, 30, 0));
  ownerCar->getComponent<engine::Rigidbody>()->setVelocity({10, 0, 0});
  ownerCar->getComponent<engine::Rigidbody>()->setAngularVelocity({0, 0.5f, 0});
  engine::StateWriter out;
  ASSERT_TRUE(owner.writeState(out));
  EXPECT_EQ(out.count(), 8);
  auto bytes = out.encode();
  auto record = engine::StateReader::parse(bytes);
  ASSERT_TRUE(record.has_value());
  copy.readState(*record);
  EXPECT_FALSE(record->failed());
  const engine::VehicleInput& in = copyCar->getComponent<engine::VehicleController>()->input();
  EXPECT_NEAR(in.steering, 0.5f, 0.01f);
  EXPECT_NEAR(in.throttle, 1.0f, 0.01f);
  EXPECT_NEAR(in.handbrake, 1.0f, 0.01f);
  EXPECT_NEAR(copy.correctPlayerPos.x, 1, 1e-3f);
  EXPECT_NEAR(copy.correctPlayerPos.z, 10.5f, 1e-3f);
  EXPECT_NEAR(copy.currentVelocity.x, 10, 0.01f);
  EXPECT_NEAR(copy.correctPlayerRot.eulerAngles().y, 30, 0.5f);
  EXPECT_FLOAT_EQ(copy.updateTime, engine::Time::time());
  // The copy's body moves on at the owner's velocities.
  auto* copyBody = copyCar->getComponent<engine::Rigidbody>();
  EXPECT_NEAR(copyBody->velocity().x, 10, 0.01f);
  EXPECT_NEAR(copyBody->angularVelocity().y, 0.5f, 0.01f);

  // Each physics step pulls the copy toward the extrapolated position. The owner is not moved,
  // even holding a record of its own (it is held still here so only replication could move it).
  auto* ownerBody = ownerCar->getComponent<engine::Rigidbody>();
  ownerBody->setVelocity({});
  auto again = engine::StateReader::parse(bytes);
  owner.readState(*again);
  EXPECT_EQ(ownerBody->velocity(), Vec3{}) << "the owner's speed was changed";
  ownerBody->setKinematic(true);
  ownerCar->transform().setPosition({50, 0, 0});
  const Vec3 ownerBefore = ownerCar->transform().position();
  const Vec3 copyBefore = copyCar->transform().position();
  advanceGameTime(0.1);
  EXPECT_GT(copyCar->transform().position().x, copyBefore.x + 0.1f);
  EXPECT_LT((ownerCar->transform().position() - ownerBefore).length(), 1e-3f)
      << "the owner was moved";
  EXPECT_EQ(VehicleScript::followStats().records, 2);

  // A packet of two: both taken, in order; the error is measured at the newer only, and the
  // copy's body takes the newer one's velocity.
  std::vector<engine::StateWriter> packet(2);
  ownerBody->setKinematic(false);
  ownerBody->setVelocity({3, 0, 0});
  ASSERT_TRUE(owner.writeState(packet[0]));
  ownerCar->transform().setPosition({52, 0, 0});
  ownerBody->setVelocity({0, 0, -7});
  ASSERT_TRUE(owner.writeState(packet[1]));
  const std::int64_t samples = VehicleScript::followStats().samples;
  auto frame = engine::parseStateFrame(engine::encodeStateFrame(packet));
  ASSERT_TRUE(frame.has_value());
  for (engine::StateReader& r : *frame) copy.readState(r);
  EXPECT_NEAR(copy.correctPlayerPos.x, 52, 1e-3f);
  EXPECT_NEAR(copyBody->velocity().x, 0, 0.01f);
  EXPECT_NEAR(copyBody->velocity().z, -7, 0.01f);
  EXPECT_EQ(VehicleScript::followStats().records, 4);
  EXPECT_EQ(VehicleScript::followStats().samples, samples + 1);
}

TEST_F(VehicleScriptTest, TheCopyIgnoresRecordsNoCarCanBeIn) {
  // The track: a 200 x 200 ground around the origin.
  engine::GameObject* ground = engine::GameObject::create("Ground");
  ground->addComponent<engine::BoxCollider>().size = {200, 1, 200};
  engine::GameObject* copyCar = car("Saleen(Clone)", {0, 1, 0});
  auto& copy = copyCar->addComponent<VehicleScript>();
  engine::Engine::instance().runFrame();
  const float big = std::numeric_limits<float>::max();

  struct Case {
    const char* what;
    float steering;
    Vec3 position, velocity, angular;
    bool taken;
  };
  const Case cases[] = {
      {"on the track", 0.2f, {50, 1, -50}, {20, 0, 0}, {0, 1, 0}, true},
      {"past the margin", 0.2f, {500, 1, 0}, {20, 0, 0}, {0, 1, 0}, false},
      {"far below", 0.2f, {0, -400, 0}, {20, 0, 0}, {0, 1, 0}, false},
      {"high in a jump", 0.2f, {0, 300, 0}, {20, 0, 0}, {0, 1, 0}, true},
      {"faster than any car", 0.2f, {0, 1, 0}, {0, 0, 5000}, {0, 1, 0}, false},
      {"spinning", 0.2f, {0, 1, 0}, {20, 0, 0}, {0, 500, 0}, false},
      {"steering out of range", 40.0f, {0, 1, 0}, {20, 0, 0}, {0, 1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 before = copy.correctPlayerPos;
    engine::StateWriter w;
    w.writeFloat(c.steering);
    w.writeUnit(1);
    w.writeUnit(0);
    w.writeUnit(0);
    w.writeVec3(c.position);
    w.writeQuat(Quat::identity());
    w.writeVec3(c.velocity);
    w.writeVec3(c.angular);
    auto bytes = w.encode();
    auto record = engine::StateReader::parse(bytes);
    ASSERT_TRUE(record);
    copy.readState(*record);
    EXPECT_EQ(copy.correctPlayerPos == c.position, c.taken);
    if (!c.taken) {
      EXPECT_EQ(copy.correctPlayerPos, before);
    }
  }
  // FLT_MAX does not even decode, so the copy never computes with it.
  engine::StateWriter huge;
  huge.writeVec3({big, 0, 0});
  EXPECT_FALSE(huge.ok());
  engine::ByteWriter raw;
  raw.u8(1);
  raw.u8(static_cast<std::uint8_t>(engine::StateKind::Vec3F32));
  for (float v : {big, 0.0f, 0.0f}) raw.f32(v);
  EXPECT_FALSE(engine::StateReader::parse(raw.bytes()));
  // After all that the copy is where a car can be, with finite numbers.
  advanceGameTime(0.5);
  const Vec3 p = copyCar->transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_LT(p.length(), 600.0f);  // the last record taken was the jump 300 up
}

TEST_F(VehicleScriptTest, ATickWithoutAPlayerScriptSendsNothing) {
  engine::GameObject* o = car("Saleen(Clone)", {});
  auto& script = o->addComponent<VehicleScript>();
  script.isMine = true;
  engine::StateWriter out;
  EXPECT_FALSE(script.writeState(out));  // before its first frame nothing is bound
  EXPECT_EQ(out.count(), 0);
}

}  // namespace
}  // namespace velmorine
