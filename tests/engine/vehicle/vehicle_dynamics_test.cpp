/*
 * Checks the vehicle simulation on a bare physics world, with no game objects or templates. A test
 * sets the car's input, steps the world and reads speed, wheel state or body pose; stepping the
 * world is all it takes to move the car. The fixture's tests begin with a car already settled on a
 * flat plate. The tests after them build worlds of their own, to compare ground surfaces, put a
 * fake raycaster in place of the road, and hold two identical runs against each other.
 */
#include "engine/vehicle/vehicle_dynamics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/assert.hpp"
#include "engine/physics/bullet_convert.hpp"
#include "engine/physics/physics_body.hpp"
#include "engine/physics/surface_materials.hpp"
#include "engine/vehicle/flat_ground.hpp"

namespace engine {
namespace {

using testing::makeCar;
using testing::makeGround;
using testing::ratedTuning;
using testing::TestCar;

constexpr float kStep = 0.02f;
constexpr float k100KmH = 100 / 3.6f;

struct FlatGround : ::testing::Test {
  // Declared before the car, so destroyed after it: the car's dynamics work on a body that belongs
  // to this world.
  PhysicsWorld world;
  TestCar car;
  void SetUp() override {
    makeGround(world);
    car = makeCar(world, {{0, 0.1f, 0}, {}});
    run(1);  // settle on the springs
  }
  // Adding 0.5 rounds to the nearest number of steps, so 0.3 s gives 15 even if the float division
  // lands just below it.
  void run(float seconds) {
    for (int i = 0; i < int(seconds / kStep + 0.5f); ++i) world.step(kStep);
  }
  VehicleDynamics& dyn() { return *car.dynamics; }
  Vec3 position() { return car.body->pose().position; }
  // Seconds of full throttle until the car reaches `speed` (or `limit` seconds).
  float timeTo(float speed, float limit = 30) {
    // Input is steering, throttle, brake, handbrake. The whole of it is replaced and stays set on
    // return, so a caller that wants to steer sets that afterwards. A car that never reaches the
    // speed ends the loop at `limit` instead of hanging the test.
    dyn().input = {0, 1, 0, 0};
    float t = 0;
    while (dyn().forwardSpeed() < speed && t < limit) {
      world.step(kStep);
      t += kStep;
    }
    return t;
  }
  // Metres travelled while braking fully from the current speed to a stop.
  float brakingDistance() {
    dyn().input = {0, 0, 1, 0};
    const Vec3 start = position();
    for (int i = 0; i < 1500 && dyn().forwardSpeed() > 0.1f; ++i) world.step(kStep);
    return distance(start, position());
  }
};

TEST_F(FlatGround, RestsOnItsWheels) {
  EXPECT_NEAR(dyn().forwardSpeed(), 0, 0.01f);
  for (int i = 0; i < dyn().wheelCount(); ++i) {
    EXPECT_TRUE(dyn().wheel(i).grounded);
    EXPECT_NEAR(dyn().wheel(i).load, 1300 * 9.81f / 4, 1300 * 9.81f * 0.08f);
    EXPECT_NEAR(dyn().wheel(i).pose.position.y, 0.34f, 0.02f);  // hubs at wheel radius
  }
  EXPECT_GT((car.body->pose().rotation * Vec3::up()).y, 0.999f);
}

#if VELMORINE_ASSERTS_ENABLED
TEST_F(FlatGround, AWheelIndexOutsideTheCarIsAProgrammerError) {
  // In this style gtest runs the dying statement in a re-executed copy of the test program, so the
  // abort does not end this one. The indices tried are one past the last wheel and one before the
  // first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)dyn().wheel(dyn().wheelCount()), "wheel index outside the car");
  EXPECT_DEATH((void)dyn().wheelDesc(-1), "wheel index outside the car");
}
#endif

TEST_F(FlatGround, AParkedCarStillDrivesOffAfterAWait) {
  car.body->setMass(1350);  // rebuilds the body's mass properties, as late changes do
  run(6);                   // longer than it takes a resting body to fall asleep
  dyn().input = {0, 1, 0, 0};
  run(1);
  EXPECT_GT(dyn().forwardSpeed(), 3);
}

TEST_F(FlatGround, ReachesHundredKmHInFiveToEightSeconds) {
  const float t = timeTo(k100KmH);
  EXPECT_GE(t, 5.0f);
  EXPECT_LE(t, 8.0f);
  EXPECT_NEAR(position().x, 0, 0.2f);  // straight ahead
  EXPECT_GT(position().z, 60);
}

TEST_F(FlatGround, TopsOutAtItsSpeedLimit) {
  const float limit = ratedTuning().maxForwardSpeed;  // 57 m/s
  dyn().input = {0, 1, 0, 0};
  run(25);  // about 1.2 km: the plate is 4 km long
  EXPECT_GT(dyn().forwardSpeed(), 0.95f * limit);
  EXPECT_LE(dyn().forwardSpeed(), limit + 0.5f);
}

TEST_F(FlatGround, ReverseDrivesBackwardsUpToTheReverseLimit) {
  dyn().input = {0, -1, 0, 0};
  run(20);
  EXPECT_LT(position().z, -100);
  EXPECT_LT(dyn().forwardSpeed(), -0.9f * ratedTuning().maxReverseSpeed);
  EXPECT_GE(dyn().forwardSpeed(), -ratedTuning().maxReverseSpeed - 0.5f);
}

TEST_F(FlatGround, BrakesFromHundredInAboutFortyMetresWithBrakeAssist) {
  timeTo(k100KmH);
  const float assisted = brakingDistance();
  EXPECT_GT(assisted, 33);
  EXPECT_LT(assisted, 47);
  for (int i = 0; i < dyn().wheelCount(); ++i) EXPECT_NE(dyn().wheel(i).slip, WheelSlip::Locked);

  // Without the assist the wheels lock and the car slides further.
  dyn().assists.brakeAssist = false;
  timeTo(k100KmH);
  dyn().input = {0, 0, 1, 0};
  run(0.2f);
  EXPECT_EQ(dyn().wheel(0).slip, WheelSlip::Locked);
  EXPECT_EQ(dyn().wheel(0).angularSpeed, 0);
  // 0.2 s of braking is already over when this measurement starts, so the slide counted is shorter
  // than the full stop, and it still has to exceed 1.2 times the assisted one.
  const float locked = brakingDistance();
  EXPECT_GT(locked, assisted * 1.2f);
}

TEST_F(FlatGround, TractionControlKeepsDrivenWheelsFromSpinning) {
  dyn().setTuning(ratedTuning(1.0f));  // 8,600 N: more than the rear tyres hold
  const float withControl = timeTo(k100KmH);
  dyn().input = {0, 0, 1, 0};
  run(8);
  dyn().assists.tractionControl = false;
  dyn().input = {0, 1, 0, 0};
  run(0.3f);
  EXPECT_EQ(dyn().wheel(2).slip, WheelSlip::Spinning);
  EXPECT_GT(dyn().wheel(2).angularSpeed * 0.34f,
            dyn().forwardSpeed() + 2);              // tyre faster than the road
  EXPECT_EQ(dyn().wheel(0).slip, WheelSlip::Grip);  // front wheels are not driven
  // This timing starts after 0.3 s of throttle, a small head start that the spinning wheels must
  // still lose.
  const float without = timeTo(k100KmH);
  EXPECT_GT(without, withControl);
}

TEST_F(FlatGround, SteeringTurnsRightAndTheLimitNarrowsItWithSpeed) {
  dyn().input = {1, 0, 0, 0};
  run(0.5f);
  EXPECT_NEAR(dyn().wheel(0).steerAngle, 35, 0.01f);
  EXPECT_EQ(dyn().wheel(2).steerAngle, 0);
  timeTo(30);
  // timeTo has set the steering to 0, so it is turned to full lock again; the throttle stays open.
  dyn().input.steering = 1;
  run(0.5f);
  EXPECT_LT(dyn().wheel(0).steerAngle, 8);
  dyn().assists.steeringLimit = false;
  run(0.3f);
  EXPECT_NEAR(dyn().wheel(0).steerAngle, 35, 0.01f);
}

TEST_F(FlatGround, DrivableThroughATurnAtSensibleSpeed) {
  timeTo(15);
  dyn().input = {1, 0.3f, 0, 0};
  const Vec3 start = position();
  for (int i = 0; i < 150; ++i) {
    world.step(kStep);
    ASSERT_GT((car.body->pose().rotation * Vec3::up()).y, 0.9f) << "rolled at step " << i;
  }
  const Vec3 heading = car.body->pose().rotation * Vec3::forward();
  EXPECT_GT(position().x, start.x + 10);  // went right
  EXPECT_LT(heading.z, 0.5f);             // turned by more than 60 degrees
  EXPECT_GT(dyn().forwardSpeed(), 8);     // still driving, not spun out
  EXPECT_LT(std::fabs(car.body->angularVelocity().y), 2.5f);
}

TEST_F(FlatGround, SteeringAssistDampsAHandbrakeSpin) {
  auto yawAfterFlick = [&](bool assist) {
    dyn().assists.steeringAssist = assist;
    // Pose, velocity and spin are put back before each run, so both begin the slide alike. Full
    // lock with the handbrake for 0.6 s starts the spin; after another 0.6 s with no input, the
    // yaw rate that is left gets compared.
    car.body->setPose({{0, 0.3f, 0}, {}});
    car.body->setVelocity({0, 0, 25});
    car.body->setAngularVelocity({});
    dyn().input = {1, 0, 0, 1};
    run(0.6f);
    dyn().input = {0, 0, 0, 0};
    run(0.6f);
    return std::fabs(car.body->angularVelocity().y);
  };
  const float free = yawAfterFlick(false);
  const float assisted = yawAfterFlick(true);
  EXPECT_LT(assisted, free * 0.8f);
}

TEST_F(FlatGround, WheelsSpinForwardWhenRolling) {
  const float before = dyn().wheel(0).spinAngle;
  dyn().input = {0, 0.3f, 0, 0};
  run(0.5f);
  EXPECT_GT(dyn().wheel(0).angularSpeed, 0);
  EXPECT_NE(dyn().wheel(0).spinAngle, before);
  EXPECT_NEAR(dyn().wheel(0).angularSpeed * 0.34f, dyn().forwardSpeed(), 0.3f);
  EXPECT_NEAR(dyn().drivenWheelSpeed() * 0.34f, dyn().forwardSpeed(), 0.3f);
}

TEST_F(FlatGround, WheelsStayOnTheCarAtSpeedInBothUpdateModes) {
  timeTo(30);
  for (WheelUpdateMode mode : {WheelUpdateMode::Fast, WheelUpdateMode::Accurate}) {
    dyn().wheelUpdateMode = mode;
    run(0.1f);
    const Pose chassis = car.body->pose();
    for (int i = 0; i < dyn().wheelCount(); ++i) {
      const WheelDesc& w = dyn().wheelDesc(i);
      const float length = float(dyn().getWheelInfo(i).m_raycastInfo.m_suspensionLength);
      // Where the wheel should be according to the chassis: its mounting point, lowered along the
      // car's own down axis by the present suspension length. At 30 m/s the car covers 0.6 m per
      // step, so a wheel pose one step old would miss the 0.02 m limit by far.
      const Vec3 hub = chassis.position + chassis.rotation * (w.position - Vec3{0, length, 0});
      EXPECT_LT(distance(dyn().wheel(i).pose.position, hub), 0.02f) << "wheel " << i;
    }
  }
}

TEST_F(FlatGround, ResetPutsAnOverturnedCarUprightOnTheRoad) {
  car.body->setPose({{5, 2, 7}, Quat::euler(0, 90, 170)});
  run(2);
  ASSERT_LT((car.body->pose().rotation * Vec3::up()).y, 0);  // on its roof
  dyn().resetUpright();
  const Pose p = car.body->pose();
  EXPECT_GT((p.rotation * Vec3::up()).y, 0.9999f);
  EXPECT_NEAR(std::fabs((p.rotation * Vec3::forward()).x), 1, 1e-3f);  // heading kept (±x)
  EXPECT_NEAR(p.position.x, 5, 0.5f);
  EXPECT_EQ(car.body->velocity(), Vec3{});
  run(1.5f);
  EXPECT_GT((car.body->pose().rotation * Vec3::up()).y, 0.999f);
  EXPECT_NEAR(car.body->pose().position.y, p.position.y, 0.15f);
  for (int i = 0; i < dyn().wheelCount(); ++i) EXPECT_TRUE(dyn().wheel(i).grounded);
}

TEST_F(FlatGround, CentreOfMassFollowsTheTuning) {
  VehicleTuning t = dyn().tuning();
  t.centerOfMassPosition = 0.5f;
  t.centerOfMassHeightOffset = 0.084f;
  dyn().setTuning(t);
  const Vec3 com = car.body->centerOfMass();
  // A position of 0.5 puts the centre midway between z = 1.35 and z = -1.3, which is 0.025; the
  // height comes to 0.65 - 0.3 + 0.084 = 0.434.
  EXPECT_NEAR(com.z, (1.35f - 1.3f) / 2, 1e-5f);
  EXPECT_NEAR(com.y, 0.65f - 0.3f + 0.084f, 1e-5f);
}

TEST_F(FlatGround, CoastingLosesSpeedAsACarInGearDoes) {
  timeTo(30);
  dyn().input = {};
  const float before = dyn().forwardSpeed();
  run(1);
  const float lost = before - dyn().forwardSpeed();
  EXPECT_GE(lost, 1.0f);  // drag, rolling resistance and the drivetrain
  EXPECT_LE(lost, 2.0f);  // a car coasting, not braking
  run(60);
  EXPECT_NEAR(dyn().forwardSpeed(), 0, 0.01f);  // and it comes to rest
}

// Loose ground holds every car of the catalogue, the fastest and the slowest, rear or four wheel
// drive, to well under its top speed on the road, and a car on it still gets going.
TEST(VehicleSurfaces, LooseGroundHoldsACarToFarBelowItsRoadSpeed) {
  struct Car {
    float speed, engine;
    bool allWheels;
  };
  auto topSpeed = [](const char* surface, Car c) {
    PhysicsWorld world;
    PhysicsBody* ground = testing::makeGround(world);
    ground->shapes()[0]->surface = *surfaceMaterialNamed(surface);
    TestCar car;
    // Starting far back leaves room for the run: 50 s at 70 m/s, the limit of the fastest car
    // below, come to 3500 m of the plate's 4 km.
    car.body = world.createBody(BodyType::Dynamic, {{0, 0.1f, -1800}, {}}, 1, 1300);
    ShapeDesc box;
    box.size = {1.8f, 0.6f, 4.3f};
    car.body->addShape(box, {{0, 0.75f, 0}, {}}, 1);
    car.rays = std::make_unique<WorldVehicleRaycaster>(world, *car.body);
    std::vector<WheelDesc> wheels = testing::carWheels();
    for (WheelDesc& w : wheels) w.driven |= c.allWheels;
    car.dynamics = std::make_unique<VehicleDynamics>(*car.body, *car.rays, wheels,
                                                     ratedTuning(c.engine, c.speed));
    car.dynamics->input = {0, 1, 0, 0};
    float best = 0;
    for (int i = 0; i < 2500; ++i) {  // 50 s
      world.step(kStep);
      best = std::max(best, car.dynamics->forwardSpeed());
      if (i == 150) {
        EXPECT_GT(car.dynamics->forwardSpeed(), 5) << surface << " after 3 s";
      }
    }
    for (int w = 0; w < car.dynamics->wheelCount(); ++w)
      EXPECT_EQ(car.dynamics->wheelSurface(w), *surfaceMaterialNamed(surface));
    return best;
  };
  for (Car c : {Car{1.0f, 1.0f, false}, Car{0.5f, 0.5f, false}, Car{0.5f, 0.5f, true},
                Car{0.8f, 0.9f, true}}) {
    const float road = topSpeed("road", c);
    // 65 * speed + 5 is the car's rated limit in m/s: 70 for speed 1, 57 for 0.8 and 37.5 for 0.5.
    // The road run must come within 3% of it, so that the 60% bound below is taken from a car that
    // really reached its top speed.
    EXPECT_GT(road, 0.97f * (65 * c.speed + 5));
    for (const char* loose : {"sand", "grass", "snow"})
      EXPECT_LE(topSpeed(loose, c), 0.6f * road)
          << loose << ", speed " << c.speed << (c.allWheels ? ", four wheel drive" : "");
  }
}

TEST(VehicleSurfaces, IceKeepsSpeedButGivesLittleGrip) {
  auto brakingDistance = [](const char* surface) {
    PhysicsWorld world;
    PhysicsBody* ground = testing::makeGround(world);
    ground->shapes()[0]->surface = *surfaceMaterialNamed(surface);
    TestCar car = makeCar(world, {{0, 0.1f, 0}, {}});
    for (int i = 0; i < 50; ++i) world.step(kStep);
    // The speed is set directly, so both surfaces are compared from the same 20 m/s, however badly
    // the ground lets the car accelerate.
    car.body->setVelocity({0, 0, 20});
    car.dynamics->input = {0, 0, 1, 0};
    const float start = car.body->pose().position.z;
    for (int i = 0; i < 1500 && car.dynamics->forwardSpeed() > 0.1f; ++i) world.step(kStep);
    return car.body->pose().position.z - start;
  };
  EXPECT_GT(brakingDistance("ice"), 2.5f * brakingDistance("road"));
  EXPECT_FALSE(surfaceMaterialNamed("lava"));
}

// A road the tests control: every ray hits a plane at height `y`.
struct PlaneRaycaster : btVehicleRaycaster {
  float y = 0;
  int casts = 0;
  // A ray hits when it starts at or above the plane and ends at or below it. The fraction is how
  // far along it the plane lies: from y = 2.5 to 1.5 with the plane at 2 gives 0.5. Bullet takes a
  // non-null return as a hit, so `this` serves as one.
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    ++casts;
    if (from.y() < y || to.y() > y) return nullptr;
    const btScalar f = (from.y() - y) / (from.y() - to.y());
    result.m_hitPointInWorld = from + (to - from) * f;
    result.m_hitNormalInWorld = btVector3(0, 1, 0);
    result.m_distFraction = f;
    return this;
  }
};

TEST(VehicleRaycasting, TheInjectedRaycasterCarriesTheCar) {
  PhysicsWorld world;  // no ground at all: only the fake road holds the car up
  PlaneRaycaster road;
  road.y = 2;
  TestCar car = makeCar(world, {{0, 2.1f, 0}, {}}, ratedTuning(), &road);
  for (int i = 0; i < 100; ++i) world.step(kStep);
  EXPECT_GT(road.casts, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(car.dynamics->wheel(i).pose.position.y, 2.34f, 0.03f);
  road.y = -1000;  // the road vanishes: the car falls
  // 25 steps are 0.5 s, in which a free fall covers about 1.2 m, enough to get from about 2 to
  // below 1.
  for (int i = 0; i < 25; ++i) world.step(kStep);
  EXPECT_LT(car.body->pose().position.y, 1);
}

std::uint64_t hashState(const std::vector<PhysicsBody*>& bodies) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) {
    std::uint32_t bits;
    // The bit pattern is hashed, not the value, so a difference in the last bit shows. Each step
    // multiplies what came before, so the order of bodies and fields matters too.
    std::memcpy(&bits, &f, 4);
    h = (h ^ bits) * 1099511628211ull;
  };
  for (PhysicsBody* b : bodies) {
    const Pose p = b->pose();
    for (float f :
         {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z,
          p.rotation.w, b->velocity().x, b->velocity().z, b->angularVelocity().y})
      mix(f);
  }
  return h;
}

std::uint64_t drive(float steerBias) {
  PhysicsWorld world;
  makeGround(world);
  TestCar a = makeCar(world, {{-3, 0.1f, 0}, {}});
  TestCar b = makeCar(world, {{3, 0.1f, 0}, Quat::euler(0, 20, 0)});
  // 400 steps are 8 s. The second car sets off at an angle, brakes after step 300 and adds the
  // handbrake after step 350, so the compared state follows steering, braking and handbrake use.
  for (int i = 0; i < 400; ++i) {
    const float t = float(i) * kStep;
    a.dynamics->input = {std::sin(t) + steerBias, 1, 0, 0};
    b.dynamics->input = {-std::sin(t * 1.3f), 0.8f, i > 300 ? 1.0f : 0.0f, i > 350 ? 1.0f : 0.0f};
    world.step(kStep);
  }
  return hashState({a.body, b.body});
}

TEST(VehicleDeterminism, SameInputsGiveTheSameWorldState) {
  EXPECT_EQ(drive(0), drive(0));
  // A bias of 0.01 in one car's steering has to change the hash; otherwise the equality above
  // would prove nothing.
  EXPECT_NE(drive(0), drive(0.01f));
}

}  // namespace
}  // namespace engine
