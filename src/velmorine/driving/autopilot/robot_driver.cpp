#include "velmorine/driving/autopilot/robot_driver.hpp"

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/driving/autopilot/driving_route.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

namespace {
void setLayerDeep(engine::Transform& t, int layer) {
  t.gameObject().setLayer(layer);
  // Waypoint routes follow cars tagged "Player"; a robot built from a player's car template is not
  // one.
  if (t.gameObject().compareTag("Player")) t.gameObject().setTag("Untagged");
  for (engine::Transform* c : t.children()) setLayerDeep(*c, layer);
}
}  // namespace

void RobotDriver::awake() { setLayerDeep(transform(), gameObject().layer()); }

void RobotDriver::start() {
  engine::GameObject* r = route.get();
  DrivingRoute* line = r ? r->getComponent<DrivingRoute>() : nullptr;
  if (!line) {
    engine::log::error("RobotDriver on " + gameObject().name() +
                       ": its route carries no DrivingRoute");
    return;
  }
  DrivingStyle style;
  style.pace = pace;
  style.lateralGrip = line->grip;
  style.flatOut = line->jump;
  style.topSpeed = line->maxSpeed;
  style.lane = lane;
  follower_ = PathFollower(line->path(), style);
  ready_ = true;
}

void RobotDriver::fixedUpdate() {
  auto* car = gameObject().getComponent<engine::VehicleController>();
  if (!ready_ || !car) return;
  engine::VehicleInput& in = car->input();
  // Robots wait on the grid until the player's car is in the race.
  if (!GameManager::instance().humanPlayerScript.get() || GameManager::instance().isGameFinished) {
    in = {};
    in.brake = 1;
    return;
  }
  DriveState s{transform().position(), transform().forward(), car->forwardSpeed(),
               transform().up()};
  DriveCommand c = follower_.drive(s, engine::Time::fixedDeltaTime());
  if (c.reset) {
    car->resetUpright();
    return;
  }
  in.steering = c.steer;
  in.handbrake = 0;
  if (c.reverse) {
    in.throttle = -c.throttle;
    in.brake = 0;
  } else {
    in.throttle = c.throttle;
    in.brake = c.brake;
  }
}

void registerRobotDriver() {
  engine::ComponentRegistry::add<RobotDriver>(
      "RobotDriver", [](RobotDriver& d, engine::FieldReader& f) {
        f.required("route", d.route).field("pace", d.pace).field("lane", d.lane);
        if (!(d.pace > 0)) f.fail("field \"pace\" must be positive");
      });
}

}  // namespace velmorine
