// Cost of one physics step (0.02 s) with 1, 2 and 32 cars driving on flat ground: the world alone
// (bodies, suspension rays, tyre model, solver) and the same through the scene components
// (transform sync in and out, trigger pass), and 2 cars among race-scene clutter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/road/road_geometry.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_dynamics.hpp"
#include "engine/vehicle/vehicle_raycaster.hpp"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

std::vector<WheelDesc> wheels() {
  std::vector<WheelDesc> out;
  for (float z : {1.45f, -1.45f})
    for (float x : {-0.95f, 0.95f}) {
      WheelDesc w;
      w.position = {x, 0.6f, z};
      w.radius = 0.36f;
      w.steered = z > 0;
      w.driven = w.handbrake = z < 0;
      out.push_back(w);
    }
  return out;
}

VehicleTuning tuning() {
  VehicleTuning t;  // a mid-range car: ratings 0.8
  t.maxDriveForce = 7140;
  t.slipDriveForce = 4100;
  t.maxBrakeForce = 4900;
  t.slipBrakeForce = 1800;
  t.maxForwardSpeed = 57;
  t.maxReverseSpeed = 21;
  return t;
}

// Cars side by side 6 m apart, driving and weaving so that no two ever touch.
Vec3 gridSpot(int i) { return {float(i % 8) * 6.0f - 21, 0.05f, float(i / 8) * 12.0f}; }
// On the road: two abreast, 3 m either side of its centre line, a little above it.
Vec3 roadSpot(int i) { return {i % 2 ? 3.0f : -3.0f, 4.5f, 10.0f + float(i / 2) * 12.0f}; }
Vec3 startSpot(int i, bool road) { return road ? roadSpot(i) : gridSpot(i); }
VehicleInput weave(int car, int step) {
  return {0.6f * std::sin(float(step) * 0.01f + float(car)), 0.8f, 0, 0};
}

struct WorldCars {
  PhysicsWorld world;
  struct Car {
    PhysicsBody* body;
    std::unique_ptr<WorldVehicleRaycaster> rays;
    std::unique_ptr<VehicleDynamics> dynamics;
  };
  std::vector<Car> cars;

  // `road`: the cars stand on a 12 m road mesh with embankments (sampled every 2 m, like the
  // race scenes' roads) running 3 km along +z over gentle hills, beside the plate.
  explicit WorldCars(int count, bool cluttered = false, bool road = false) {
    PhysicsBody* ground = world.createBody(BodyType::Static, {{0, -0.5f, 0}, {}});
    ShapeDesc plate;
    plate.size = {4000, 1, 4000};
    ground->addShape(plate);
    if (road) {
      RoadShape shape;
      shape.width = 12;
      shape.embankment = 2.5f;
      for (int i = -1; i <= 30; ++i)
        shape.points.push_back({0, 1.5f + 1.2f * std::sin(float(i) * 1.3f), float(i) * 100});
      const RoadMesh mesh = buildRoadMesh(shape, sampleRoad(shape));
      ShapeDesc surface;
      surface.kind = ShapeKind::Mesh;
      surface.vertices = mesh.vertices;
      surface.indices = mesh.indices;
      world.createBody(BodyType::Static, {})->addShape(surface);
    }
    if (cluttered) {  // like a race scene: 300 static props beside the road, 40 trigger gates over
                      // it
      ShapeDesc prop, gate;
      prop.size = {1, 2, 1};
      gate.size = {60, 4, 2};
      for (int i = 0; i < 300; ++i)
        world.createBody(BodyType::Static, {{i % 2 ? -40.0f : 40.0f, 1, float(i) * 10}, {}})
            ->addShape(prop);
      for (int i = 0; i < 40; ++i)
        world.createBody(BodyType::Trigger, {{0, 2, float(i) * 75}, {}})->addShape(gate);
    }
    for (int i = 0; i < count; ++i) {
      Car car;
      car.body = world.createBody(BodyType::Dynamic, {startSpot(i, road), {}}, 1, 1300);
      ShapeDesc chassis;
      chassis.size = {2, 0.4f, 4.5f};
      car.body->addShape(chassis, {{0, 0.45f, 0}, {}}, 1);
      ShapeDesc cabin;
      cabin.size = {1.6f, 0.5f, 1.9f};
      car.body->addShape(cabin, {{0, 0.9f, -0.2f}, {}}, 1);
      car.rays = std::make_unique<WorldVehicleRaycaster>(world, *car.body);
      car.dynamics = std::make_unique<VehicleDynamics>(*car.body, *car.rays, wheels(), tuning());
      cars.push_back(std::move(car));
    }
    for (int i = 0; i < 50; ++i) world.step(kStep);  // settled on the springs
  }
};

void BM_WorldStep(benchmark::State& state) {
  const bool road = state.range(2) != 0;
  WorldCars scene(int(state.range(0)), state.range(1) != 0, road);
  int step = 0;
  for (auto _ : state) {
    for (std::size_t c = 0; c < scene.cars.size(); ++c)
      scene.cars[c].dynamics->input = road ? VehicleInput{0, 0.8f, 0, 0} : weave(int(c), step);
    scene.world.step(kStep);
    ++step;
    if (step % 1500 == 0) {  // back to the start before the cars run off the plate or the road
      state.PauseTiming();
      for (std::size_t c = 0; c < scene.cars.size(); ++c) {
        scene.cars[c].body->setPose({startSpot(int(c), road), {}});
        scene.cars[c].body->setVelocity({});
        scene.cars[c].body->setAngularVelocity({});
      }
      state.ResumeTiming();
    }
  }
  state.SetLabel(std::to_string(state.range(0)) + " cars" + (road ? " on a road mesh" : "") +
                 (state.range(1) ? ", 300 props, 40 gates" : ""));
}
BENCHMARK(BM_WorldStep)
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({32, 0, 0})
    ->Args({2, 1, 0})
    ->Args({2, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// The same cars as scene objects: Rigidbody, two BoxColliders and a VehicleController each.
void BM_SceneStep(benchmark::State& state) {
  Engine& engine = Engine::instance();
  engine.reset();
  engine.setHeadless(true);
  GameObject* ground = GameObject::create("Ground");
  ground->transform().setPosition({0, -0.5f, 0});
  ground->addComponent<BoxCollider>().size = {4000, 1, 4000};
  std::vector<VehicleController*> cars;
  for (int i = 0; i < int(state.range(0)); ++i) {
    GameObject* car = GameObject::create("Car");
    car->transform().setPosition(gridSpot(i));
    car->addComponent<Rigidbody>().setMass(1300);
    auto& chassis = car->addComponent<BoxCollider>();
    chassis.center = {0, 0.45f, 0};
    chassis.size = {2, 0.4f, 4.5f};
    auto& controller = car->addComponent<VehicleController>();
    controller.wheels = wheels();
    controller.setTuning(tuning());
    cars.push_back(&controller);
  }
  engine.runFrames(50);  // started and settled
  int step = 0;
  for (auto _ : state) {
    for (std::size_t c = 0; c < cars.size(); ++c) cars[c]->input() = weave(int(c), step);
    Physics::step(kStep);
    ++step;
    if (step % 1500 == 0) {
      state.PauseTiming();
      for (std::size_t c = 0; c < cars.size(); ++c) {
        cars[c]->transform().setPosition(gridSpot(int(c)));
        cars[c]->transform().setRotation({});
        cars[c]->gameObject().getComponent<Rigidbody>()->setVelocity({});
      }
      state.ResumeTiming();
    }
  }
  engine.reset();
  state.SetLabel(std::to_string(state.range(0)) + " cars");
}
BENCHMARK(BM_SceneStep)->Arg(1)->Arg(2)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
