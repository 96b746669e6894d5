/*
 * Builds a fresh headless scene with one car on a flat plate, drives it at full throttle and
 * records its highest speed and, on the road surface, its coasting loss. Both names are checked
 * before the engine is touched, so a bad name leaves the current scene as it was; past that point
 * each return resets the engine first.
 */
#include "velmorine/driving/autopilot/car_proving.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/surface_materials.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/players/vehicle_tuning.hpp"

namespace velmorine {
namespace {

// Runs the engine for `seconds` of game time, calling `each` after every frame.
template <class F>
void runFor(float seconds, F&& each) {
  engine::Engine& eng = engine::Engine::instance();
  // The end is fixed on the game clock, so frames run by a nested runFor inside the callback use
  // up the outer span too.
  const double end = engine::Time::time() + seconds;
  while (engine::Time::time() < end) {
    eng.runFrame();
    each();
  }
}

}  // namespace

CarProving proveCar(const std::string& name, const std::string& surfaceName) {
  CarProving p;
  const Vehicle* car = Vehicles::instance().getByName(name);
  const auto surface = engine::surfaceMaterialNamed(surfaceName);
  if (!car || !surface) {
    p.error = !car ? "unknown car \"" + name + "\"" : "unknown surface \"" + surfaceName + "\"";
    return p;
  }
  engine::Engine& eng = engine::Engine::instance();
  eng.reset();
  eng.setHeadless(true);
  engine::Physics::install();
  engine::GameObject* ground = engine::GameObject::create("Proving ground");
  // The plate is 1 m thick, so centring it at -0.5 puts its top at height 0.
  ground->transform().setPosition({0, -0.5f, 0});
  auto& plate = ground->addComponent<engine::BoxCollider>();
  plate.size = {400, 1, 6000};
  plate.surface = *surface;
  // The plate reaches from z = -3000 to 3000, leaving 5900 m towards +z, enough for 60 s at an
  // average of 98 m/s.
  const engine::Vec3 start{0, 0.2f, -2900};
  engine::GameObject* body = engine::Resources::instantiate("Vehicles/" + name, start, {});
  auto* vc = body ? body->getComponent<engine::VehicleController>() : nullptr;
  if (!vc) {
    p.error = "the template of " + name + " builds no car";
    eng.reset();
    return p;
  }
  // The player's tuning for a race (the rules of the player scripts).
  vc->setTuning(withCarTuning(vc->tuning(), tuningFor(*car, "racing")));
  vc->setWheelUpdateMode(engine::WheelUpdateMode::Fast);

  runFor(1, [] {});  // settle on the springs
  vc->input() = {0, 1, 0, 0};
  bool coasted = false;
  runFor(60, [&] {
    const float v = vc->forwardSpeed();
    p.topSpeed = std::max(p.topSpeed, v);
    // Runs at most once, at the first frame at or above 30 m/s; a car that never gets there keeps
    // a coastLoss of 0.
    if (!coasted && surfaceName == "road" && v >= 30) {
      // Off the throttle for a second, then on again.
      vc->input() = {};
      runFor(1, [] {});
      // Measured from the actual speed v, not from 30: slowing from 30.4 to 28.4 gives 2.
      p.coastLoss = v - vc->forwardSpeed();
      vc->input() = {0, 1, 0, 0};
      coasted = true;
    }
  });
  eng.reset();
  p.ok = true;
  return p;
}

}  // namespace velmorine
