/*
 * Takes the car templates through the engine from loaded data to physics, sound, damage and
 * camera. A driving test spawns a car above a wide ground box, sets the controller's input,
 * advances simulated time and asks the components what came of it. Component types are registered
 * before the first load, and input stays in force until a test replaces it. Sounds are judged by
 * the events an AudioRecorder collects, so it has to exist before the sound in question starts.
 * The last two tests load small JSON scenes instead of a template.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/render_components.hpp"
#include "engine/vehicle/engine_sound.hpp"
#include "engine/vehicle/vehicle_camera.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_damage.hpp"
#include "engine/vehicle/vehicle_noises.hpp"
#include "support/engine_fixture.hpp"

namespace engine {
namespace {

const char* const kCars[] = {"Lamborghini", "Audi",  "Chevrolet", "Saleen", "Nissan",
                             "Mustang",     "Acura", "Aston",     "Ferrari"};

class CarTemplates : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    registerPhysicsComponents();
    registerVehicleComponents();
    registerRenderComponents();
    GameObject* ground = GameObject::create("Ground");
    // One metre thick and centred at -0.5, the box has its top face at y = 0, the road level that
    // the height checks count from.
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>().size = {3000, 1, 3000};
  }
  // Null means the template did not load, and then no time is run. Otherwise one 0.02 s run lets
  // the new components start before the test reads or drives them.
  GameObject* spawn(const std::string& car, Vec3 at = {0, 0.2f, 0}, Quat rotation = {}) {
    GameObject* o = Resources::instantiate("Vehicles/" + car, at, rotation);
    if (o) runFor(0.02f);
    return o;
  }
  // The y of the car's up axis is the cosine of its lean, so 0.99 allows about 8 degrees.
  static bool upright(const GameObject& car) { return car.transform().up().y > 0.99f; }
};

TEST_F(CarTemplates, EveryCarLoadsCleanAndStandsOnItsFourWheels) {
  std::set<float> masses, lengths;
  for (const char* name : kCars) {
    SCOPED_TRACE(name);
    LogCapture log;
    GameObject* car = spawn(name, {0, 0.2f, 0});
    ASSERT_NE(car, nullptr);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;
    auto* rb = car->getComponent<Rigidbody>();
    auto* controller = car->getComponent<VehicleController>();
    ASSERT_TRUE(rb && controller && car->getComponent<EngineSound>() &&
                car->getComponent<VehicleDamage>());
    EXPECT_GE(rb->mass(), 1250);
    EXPECT_LE(rb->mass(), 1700);
    masses.insert(rb->mass());
    ASSERT_EQ(controller->wheelCount(), 4);
    lengths.insert(controller->wheels[0].position.z - controller->wheels[2].position.z);
    const int player = Layers::index("Player");
    for (Collider* c : car->getComponentsInChildren<Collider>())
      EXPECT_EQ(c->gameObject().layer(), player);
    EXPECT_GE(car->getComponentsInChildren<Collider>().size(), 2u);
    runFor(1.5f);
    EXPECT_TRUE(upright(*car));
    EXPECT_NEAR(car->transform().position().y, 0, 0.1f);  // the template's origin is at road level
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(controller->wheel(i).grounded);
      // The drawn wheel sits on the simulated one.
      GameObject* visual = car->transform().find(controller->wheelVisuals[i])
                               ? &car->transform().find(controller->wheelVisuals[i])->gameObject()
                               : nullptr;
      // A wheel name with no matching child leaves the pointer null above, so a missing part is
      // reported here and not dereferenced on the next line.
      ASSERT_NE(visual, nullptr);
      EXPECT_LT(distance(visual->transform().position(), controller->wheel(i).pose.position),
                1e-3f);
    }
    GameObject::destroy(car);
    frames(1);
  }
  EXPECT_GE(masses.size(), 5u);
  EXPECT_GE(lengths.size(), 4u);
}

TEST_F(CarTemplates, DrivingShiftsGearsAndTheEngineNoteRises) {
  GameObject* car = spawn("Saleen");
  auto* controller = car->getComponent<VehicleController>();
  auto* sound = car->getComponent<EngineSound>();
  runFor(1);
  EXPECT_EQ(sound->currentGear(), 0);
  const float idlePitch = sound->pitch();
  controller->input().throttle = 1;
  runFor(0.5f);
  EXPECT_EQ(sound->currentGear(), 1);
  EXPECT_GT(sound->pitch(), idlePitch);
  runFor(12);
  EXPECT_GT(controller->forwardSpeed(), 40);
  EXPECT_GE(sound->currentGear(), 4);
  EXPECT_GT(sound->engineRpm(), sound->gearboxSettings().idleRpm);
  EXPECT_FALSE(sound->playing());       // headless: silent
  // The four values are steering, throttle, brake and handbrake. The 20 s that follow must cover
  // both shedding over 40 m/s and gathering speed the other way.
  controller->input() = {0, -1, 0, 0};  // reverse drive: first it slows the car, then backs it up
  runFor(20);
  EXPECT_LT(controller->forwardSpeed(), -2);
  EXPECT_EQ(sound->currentGear(), -1);
}

TEST_F(CarTemplates, WithSoundTheEngineLoopFollowsTheRevsAndStopsWhenDisabled) {
  AudioRecorder recorder;
  GameObject* car = spawn("Acura");
  auto* sound = car->getComponent<EngineSound>();
  // Headless runs play nothing, so the test leaves that mode; the virtual clock keeps time under
  // the test's control all the same.
  Engine::instance().setHeadless(false);  // a window run, on the test's virtual clock
  Engine::instance().setClock(Engine::Clock::Virtual);
  sound->clip = "thunder_1";  // any looping clip will do
  // The car was spawned while headless. Turning the component off and on makes it start again, now
  // with sound allowed and the clip just assigned.
  sound->setEnabled(false);
  sound->setEnabled(true);
  ASSERT_TRUE(sound->playing());
  ASSERT_FALSE(recorder.events().empty());
  EXPECT_EQ(recorder.events().front().kind, AudioRecorder::Kind::Play);
  EXPECT_TRUE(recorder.events().front().params.loop);
  runFor(0.5f);
  const float idle = recorder.events().back().params.pitch;
  car->getComponent<VehicleController>()->input().throttle = 1;
  runFor(2);
  const AudioRecorder::Event last = recorder.events().back();
  EXPECT_EQ(last.kind, AudioRecorder::Kind::Update);
  EXPECT_GT(last.params.pitch, idle);
  EXPECT_FLOAT_EQ(last.params.pitch, sound->pitch());
  sound->setEnabled(false);  // the pause: silent
  EXPECT_EQ(recorder.events().back().kind, AudioRecorder::Kind::Stop);
  EXPECT_FALSE(sound->playing());
  // The engine is one shared instance, so the mode is put back for the tests that run after this
  // one.
  Engine::instance().setHeadless(true);
}

TEST_F(CarTemplates, KinematicCarStaysOnTheGridUntilReleased) {
  GameObject* car = spawn("Audi", {5, 0.3f, 5});
  auto* rb = car->getComponent<Rigidbody>();
  rb->setKinematic(true);
  const Vec3 grid = car->transform().position();
  car->getComponent<VehicleController>()->input().throttle = 1;
  runFor(2);
  EXPECT_EQ(car->transform().position(), grid);
  auto* controller = car->getComponent<VehicleController>();
  for (int i = 0; i < 4; ++i) {  // the held car's wheels stay on it, with sane numbers
    EXPECT_LT(distance(controller->wheel(i).pose.position, grid), 3);
    EXPECT_TRUE(std::isfinite(controller->wheel(i).load));
    EXPECT_EQ(controller->wheel(i).angularSpeed, 0);
  }
  rb->setKinematic(false);
  // The throttle is closed before the long run, so the released car first drops onto its springs
  // and stands still. Opening it later checks that a car which has waited can still pull away.
  controller->input().throttle = 0;
  runFor(4);  // released, then waiting at the line
  controller->input().throttle = 1;
  runFor(2);
  EXPECT_GT(car->transform().position().z, grid.z + 3);
}

TEST_F(CarTemplates, ResetPutsTheCarBackOnItsWheels) {
  // A roll of 175 degrees turns the car almost upside down; the 30 degree yaw gives it a heading
  // other than the default, so a reset that lost it would be noticed.
  GameObject* car = spawn("Mustang", {0, 2, 0}, Quat::euler(0, 30, 175));
  runFor(2.5f);
  ASSERT_LT(car->transform().up().y, 0);
  auto* controller = car->getComponent<VehicleController>();
  Vec3 heading = car->transform().forward();
  // Only the direction over the ground counts. The car may lie tilted on its roof, and a vertical
  // part left in the vector would lower the dot product below even with the right heading.
  heading.y = 0;
  heading = heading.normalized();
  controller->resetUpright();
  EXPECT_TRUE(upright(*car));                                    // the transform shows it at once
  EXPECT_GT(dot(car->transform().forward(), heading), 0.9998f);  // same heading
  runFor(1.5f);
  EXPECT_TRUE(upright(*car));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(controller->wheel(i).grounded);
}

TEST_F(CarTemplates, HardCrashDamagesAndRepairRestores) {
  GameObject* wall = GameObject::create("Wall");
  // Centred 1 m up and 2 m high, the wall stands on the road; its near face is at z = 59.5,
  // straight ahead of a car spawned at the origin.
  wall->transform().setPosition({0, 1, 60});
  wall->addComponent<BoxCollider>().size = {20, 2, 1};
  GameObject* car = spawn("Nissan");
  auto* damage = car->getComponent<VehicleDamage>();
  auto* controller = car->getComponent<VehicleController>();
  controller->input().throttle = 1;
  runFor(3);
  EXPECT_EQ(damage->impactCount(), 0);  // driving on the road is not a crash
  runFor(6);
  EXPECT_GE(damage->impactCount(), 1);
  EXPECT_GT(damage->deformation(), 0);
  EXPECT_GT(damage->lastImpactSpeed(), damage->impactThreshold);
  damage->repair();
  EXPECT_EQ(damage->impactCount(), 0);
  EXPECT_EQ(damage->deformation(), 0);
}

// How often each clip was started since the recorder was last cleared.
int started(const AudioRecorder& recorder, const std::string& clip) {
  int n = 0;
  for (const std::string& c : recorder.played()) n += c == clip;
  return n;
}

TEST_F(CarTemplates, TyresSquealOnlyWhileTheySlideAndHitsAreHeardByHowHard) {
  AudioRecorder recorder;
  GameObject* car = spawn("Saleen");
  auto* controller = car->getComponent<VehicleController>();
  auto* noises = car->getComponent<VehicleNoises>();
  ASSERT_NE(noises, nullptr);
  controller->input().throttle = 1;
  runFor(2);
  // Full throttle may have made the tyres slip, so what was recorded during the launch is dropped
  // before the quiet phase is counted.
  recorder.clear();
  controller->input().throttle = 0.4f;
  runFor(1.5f);  // rolling straight at speed: quiet tyres, nothing hit
  EXPECT_GT(controller->forwardSpeed(), 10);
  EXPECT_LT(noises->slideSpeed(), noises->skidFrom);
  EXPECT_EQ(started(recorder, "skid"), 0);
  EXPECT_EQ(noises->impactsHeard(), 0);

  // Full lock and the handbrake: the car slides and the squeal plays while it does.
  controller->input() = {1, 0, 0, 1};
  // The volume moves with the slide, so its peak is sampled after each of 40 short runs, 0.8 s in
  // all; the value at the end alone could miss it.
  float loudest = 0;
  for (int i = 0; i < 40; ++i) runFor(0.02f), loudest = std::max(loudest, noises->skidVolume());
  EXPECT_GT(loudest, 0.3f);
  EXPECT_EQ(started(recorder, "skid"), 1);  // one loop, its volume updated
  controller->input() = {0, 0, 1, 0};
  runFor(6);  // braked to a stop: the loop ends
  EXPECT_NEAR(controller->forwardSpeed(), 0, 0.5f);
  EXPECT_EQ(noises->skidVolume(), 0);
  ASSERT_FALSE(recorder.events().empty());
  EXPECT_EQ(recorder.events().back().kind, AudioRecorder::Kind::Stop);

  // Into a wall: a hard hit plays the crash, louder than the lightest knock would be.
  GameObject* wall = GameObject::create("Wall");
  // The slide has left the car at no fixed place or heading, so the wall is set 30 m along its own
  // forward axis and turned with it, to be met squarely.
  wall->transform().setPosition(car->transform().position() + car->transform().forward() * 30 +
                                Vec3{0, 1, 0});
  wall->transform().setRotation(car->transform().rotation());
  wall->addComponent<BoxCollider>().size = {30, 2, 1};
  recorder.clear();
  controller->input() = {0, 1, 0, 0};
  runFor(5);
  EXPECT_GE(noises->impactsHeard(), 1);
  EXPECT_GE(started(recorder, "crash") + started(recorder, "knock"), 1);
  for (const AudioRecorder::Event& e : recorder.events()) {
    if (e.clip != "crash") continue;
    EXPECT_GT(e.params.volume, 0.3f);
  }
}

TEST_F(CarTemplates, CameraRigFollowsAndCyclesViews) {
  GameObject* car = spawn("Ferrari");
  GameObject* cam = GameObject::create("Main Camera");
  auto& rig = cam->addComponent<VehicleCamera>();
  rig.setTarget(&car->transform());
  rig.setView(VehicleCamera::View::SmoothFollow);
  // Called after the target and view are set: it puts the camera in its place at once, so the
  // position can be checked without running time.
  rig.reset();
  const Vec3 behind = car->transform().position() - car->transform().forward() * rig.distance;
  EXPECT_NEAR(cam->transform().position().x, behind.x, 0.05f);
  EXPECT_NEAR(cam->transform().position().z, behind.z, 0.05f);
  EXPECT_NEAR(cam->transform().position().y, car->transform().position().y + rig.height, 0.05f);
  EXPECT_GT((rig.rotation() * Vec3::forward()).z, 0.9f);  // looking at the car

  car->getComponent<VehicleController>()->input().throttle = 1;
  runFor(3);
  // Following, a little behind the ideal point, but near it.
  const Vec3 now = car->transform().position() - car->transform().forward() * rig.distance;
  EXPECT_LT(distance(cam->transform().position(), now), 8);
  EXPECT_GT(car->transform().position().z - cam->transform().position().z, 3);

  // No time runs between a view change and its check, so nextView itself has to move the camera.
  // Three calls go through Bumper and FarChase and back to SmoothFollow.
  rig.nextView();
  EXPECT_EQ(rig.view(), VehicleCamera::View::Bumper);
  EXPECT_LT(
      distance(cam->transform().position(), car->transform().transformPoint(rig.bumperOffset)),
      1e-3f);
  rig.nextView();
  EXPECT_EQ(rig.view(), VehicleCamera::View::FarChase);
  EXPECT_GT(distance(cam->transform().position(), car->transform().position()), rig.farDistance);
  rig.nextView();
  EXPECT_EQ(rig.view(), VehicleCamera::View::SmoothFollow);

  rig.setTarget(nullptr);  // the race is over: the camera stops
  // The throttle is still open and the car drives on, so a camera that kept following would move
  // away from this point.
  const Vec3 stopped = cam->transform().position();
  runFor(1);
  EXPECT_EQ(cam->transform().position(), stopped);
}

// A wall between the car and the chase view's place: the camera stands in front of it, never in
// it, both when it snaps and while it follows; placed before the car exists, it does the same.
TEST_F(CarTemplates, CameraRigNeverStandsInsideAWall) {
  Engine::instance().setHeadless(false);  // a window run, on the test's virtual clock
  Engine::instance().setClock(Engine::Clock::Virtual);
  GameObject* car = spawn("Ferrari");
  GameObject* wall = GameObject::create("Wall");
  wall->transform().setPosition({0, 2, -3.5f});  // its front face 3 m behind the car
  wall->addComponent<BoxCollider>().size = {20, 4, 1};
  runFor(0.02f);
  GameObject* cam = GameObject::create("Main Camera");
  auto& rig = cam->addComponent<VehicleCamera>();
  // Only a position and a rotation are passed, with no target set yet. The limit of -3 is the z of
  // the wall's front face.
  rig.placeBehind(car->transform().position(), car->transform().rotation());
  EXPECT_GT(cam->transform().position().z, -3.0f);
  rig.setTarget(&car->transform());
  rig.reset();
  EXPECT_GT(cam->transform().position().z, -3.0f);
  EXPECT_LT(cam->transform().position().z, 0);  // still behind the car
  runFor(1);
  EXPECT_GT(cam->transform().position().z, -3.0f);
  wall->transform().setPosition({0, 2, -30});  // out of the way: the full distance again
  runFor(3);
  EXPECT_NEAR(cam->transform().position().z, car->transform().position().z - rig.distance, 0.3f);
  Engine::instance().setHeadless(true);
}

TEST_F(CarTemplates, CameraRigFromSceneDataFindsItsTarget) {
  const auto file = std::filesystem::temp_directory_path() / "vehicle_camera_scene.json";
  // The camera is listed before the car it refers to, so the reference can only be resolved once
  // both objects exist. The stream is a temporary, destroyed at the end of this statement, which
  // closes the file before it is loaded.
  std::ofstream(file) << R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "VehicleCamera", "target": {"ref": "Car"}, "view": "FarChase", "farDistance": 20}]},
    {"name": "Car", "position": [3, 0, 4]}
  ]})";
  LoadReport report = SceneLoader::loadSceneFile(file, Engine::instance().activeScene());
  // Removed before the checks, as a failing ASSERT leaves the test at once.
  std::filesystem::remove(file);
  EXPECT_EQ(report.errors, 0);
  auto* rig = GameObject::find("Main Camera")->getComponent<VehicleCamera>();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(rig->target(), nullptr);
  EXPECT_EQ(&rig->target()->gameObject(), GameObject::find("Car"));
  EXPECT_EQ(rig->view(), VehicleCamera::View::FarChase);
  EXPECT_EQ(rig->farDistance, 20);
}

TEST_F(CarTemplates, BadWheelDataIsRejectedWithTheReason) {
  const auto file = std::filesystem::temp_directory_path() / "vehicle_bad_wheels.json";
  // Kart's position has two numbers where three are needed; Buggy's wheel has a member the loader
  // does not know. One error each makes the two counted below, so loading goes on past the first.
  std::ofstream(file) << R"({"objects": [
    {"name": "Kart", "components": [{"type": "VehicleController", "wheels": [{"position": [0, 1], "radius": 0.3}]}]},
    {"name": "Buggy", "components": [{"type": "VehicleController", "wheels": [{"position": [0, 1, 0], "tyre": 3}]}]}
  ]})";
  LogCapture log;
  LoadReport report = SceneLoader::loadSceneFile(file, Engine::instance().activeScene());
  std::filesystem::remove(file);
  EXPECT_EQ(report.errors, 2);
  EXPECT_TRUE(log.contains("wheels[0] member \"position\" has a bad value"));
  EXPECT_TRUE(log.contains("wheels[0] unknown member \"tyre\""));
  EXPECT_EQ(GameObject::find("Kart"), nullptr);
}

}  // namespace
}  // namespace engine
