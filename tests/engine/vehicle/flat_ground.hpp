/*
 * Builds the pieces of a driving test in a bare PhysicsWorld, without game objects: a static
 * plate, and a dynamic box body with a raycaster and wheel dynamics on top. Tuning is derived from
 * 0 to 1 ratings by linear formulas.
 */
#pragma once
// A flat ground plane and a 1,300 kg test car tuned like a mid-range car of the catalogue
// (engine, speed and brake ratings 0.8, controls 0.5).
#include <memory>
#include <vector>

#include "engine/physics/physics_world.hpp"
#include "engine/vehicle/vehicle_dynamics.hpp"
#include "engine/vehicle/vehicle_raycaster.hpp"

namespace engine::testing {

inline VehicleTuning ratedTuning(float engine = 0.8f, float speed = 0.8f, float brakes = 0.8f,
                                 float controls = 0.5f) {
  VehicleTuning t;
  t.maxBrakeForce = 3000 * brakes + 2500;
  t.slipBrakeForce = 1000 * brakes + 1000;
  // With the default 0.8 this is 2640 + 4500 = 7140. Only a rating of exactly 1 earns the extra
  // step.
  t.maxDriveForce = 3300 * engine + 4500 + (engine == 1 ? 800 : 0);
  t.slipDriveForce = 2000 * engine + 2500 + (engine == 1 ? 1000 : 0);
  t.maxForwardSpeed = 65 * speed + 5;
  t.maxReverseSpeed = 20 * speed + 5;
  t.centerOfMassHeightOffset = 0.184f - 0.1f * controls;
  return t;
}

// Front pair first, and negative x before positive x in each pair. The front wheels steer; the
// rear ones drive and take the handbrake.
inline std::vector<WheelDesc> carWheels() {
  std::vector<WheelDesc> wheels;
  for (float z : {1.35f, -1.3f})
    for (float x : {-0.8f, 0.8f}) {
      WheelDesc w;
      w.position = {x, 0.65f, z};
      w.steered = z > 0;
      w.driven = z < 0;
      w.handbrake = z < 0;
      wheels.push_back(w);
    }
  return wheels;
}

// The body is a plain pointer made by the world, which must outlive the car. Members are destroyed
// in reverse order, so the dynamics go before the raycaster they were built on.
struct TestCar {
  PhysicsBody* body;
  std::unique_ptr<WorldVehicleRaycaster> rays;
  std::unique_ptr<VehicleDynamics> dynamics;
};

inline TestCar makeCar(PhysicsWorld& world, Pose pose, const VehicleTuning& tuning = ratedTuning(),
                       btVehicleRaycaster* raycaster = nullptr) {
  TestCar car;
  car.body = world.createBody(BodyType::Dynamic, pose, 1, 1300);
  ShapeDesc box;
  box.size = {1.8f, 0.6f, 4.3f};
  // The box spans y = 0.45 to 1.05, clear of the road, so that the wheels carry the car.
  car.body->addShape(box, {{0, 0.75f, 0}, {}}, 1);
  car.rays = std::make_unique<WorldVehicleRaycaster>(world, *car.body);
  car.dynamics = std::make_unique<VehicleDynamics>(*car.body, raycaster ? *raycaster : *car.rays,
                                                   carWheels(), tuning);
  return car;
}

inline PhysicsBody* makeGround(PhysicsWorld& world) {
  // The plate is 1 m thick and centred at -0.5, which puts its top at y = 0.
  PhysicsBody* ground = world.createBody(BodyType::Static, {{0, -0.5f, 0}, {}});
  ShapeDesc plate;
  plate.size = {4000, 1, 4000};
  ground->addShape(plate);
  return ground;
}

}  // namespace engine::testing
