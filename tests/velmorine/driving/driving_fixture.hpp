#pragma once
// A race display in code for the driving tests: an orthographic "UICamera" drawing the "UI" layer,
// control objects with box colliders on that layer, the physics and input modules in the frame
// loop, and fingers put down on controls by name.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/vehicle/engine_sound.hpp"
#include "engine/vehicle/vehicle_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_damage.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/driving/input/control_touches.hpp"
#include "velmorine/driving/input/input_manager.hpp"
#include "velmorine/race/race_fixture.hpp"

namespace velmorine::testing {

class DrivingFixture : public RaceFixture {
 protected:
  void SetUp() override {
    RaceFixture::SetUp();
    engine::Input::reset();
    engine::Engine::instance().addModule(&input_);
    engine::Physics::install();
    engine::Engine::instance().setScreenSize(1280, 720);
  }
  void TearDown() override {
    fingers_.releaseAll();
    engine::Engine::instance().removeModule(&input_);
    engine::Input::reset();
    RaceFixture::TearDown();
  }

  // The camera looks along +z from z = -10 at controls standing at z = 0.
  engine::Camera& makeUiCamera() {
    engine::GameObject* o = engine::GameObject::create("UICamera");
    o->setLayer(engine::Layers::index("UI"));
    o->transform().setPosition({0, 0, -10});
    auto& camera = o->addComponent<engine::Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 0.5f;
    camera.cullingMask = engine::Layers::mask({"UI"});
    camera.depth = 1;
    return camera;
  }
  // A control of the display at (x, y) in the UI camera's world units.
  engine::GameObject* makeControl(const std::string& name, float x, float y, float size = 0.1f) {
    engine::GameObject* o = engine::GameObject::create(name);
    o->setLayer(engine::Layers::index("UI"));
    o->transform().setPosition({x, y, 0});
    o->addComponent<engine::BoxCollider>().size = {size, size, size};
    return o;
  }
  InputManager& makeSampler(GameSettings::controlType type) {
    GameSettings::setControlType(type);
    return engine::GameObject::create("InputManager")->addComponent<InputManager>();
  }

  // Flat ground under the cars.
  static engine::GameObject* makeGround() {
    engine::GameObject* ground = engine::GameObject::create("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<engine::BoxCollider>().size = {2000, 1, 2000};
    return ground;
  }
  // A 1,300 kg car with four wheels, engine sound and damage, like the car templates.
  static engine::GameObject* makeCar(const std::string& name, engine::Vec3 at,
                                     const char* layer = "Player") {
    engine::GameObject* car = engine::GameObject::create(name);
    car->setLayer(engine::Layers::index(layer));
    car->transform().setPosition(at);
    car->addComponent<engine::Rigidbody>().setMass(1300);
    auto& body = car->addComponent<engine::BoxCollider>();
    body.size = {1.8f, 0.6f, 4.3f};
    body.center = {0, 0.75f, 0};
    auto& vehicle = car->addComponent<engine::VehicleController>();
    for (float z : {1.35f, -1.3f})
      for (float x : {-0.8f, 0.8f}) {
        engine::WheelDesc w;
        w.position = {x, 0.65f, z};
        w.steered = z > 0;
        w.driven = z < 0;
        w.handbrake = z < 0;
        vehicle.wheels.push_back(w);
      }
    car->addComponent<engine::EngineSound>();
    car->addComponent<engine::VehicleDamage>();
    return car;
  }
  // The main camera with its rig, as the race scenes have it.
  static engine::VehicleCamera& makeCameraRig() {
    engine::GameObject* o = engine::GameObject::create("MainCamera");
    o->setTag("MainCamera");
    o->addComponent<engine::Camera>().cullingMask = engine::Layers::mask({"Default", "Player"});
    return o->addComponent<engine::VehicleCamera>();
  }

  void hold(std::string_view control) {
    fingers_.hold(control);
    fingers_.update();
  }
  void release(std::string_view control) { fingers_.release(control); }
  static void frames(int n) { engine::Engine::instance().runFrames(n); }
  static float dt() { return static_cast<float>(engine::Engine::kVirtualFrameSeconds); }

  engine::InputModule input_;
  ControlTouches fingers_{500};
};

}  // namespace velmorine::testing
