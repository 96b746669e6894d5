#include "velmorine/driving/autopilot/robot_driver.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/driving/autopilot/driving_route.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/race/race_session.hpp"

namespace velmorine {

namespace {
constexpr float kRoomLane = 4.5f;   // metres off the line a robot moves over to
constexpr float kLaneShift = 3.0f;  // m/s it moves across the road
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
  style.skill = skill;
  // Without a controller carTopSpeed stays 0, which the follower takes as an unknown limit.
  // Braking and steering gain keep the DrivingStyle defaults.
  if (auto* car = gameObject().getComponent<engine::VehicleController>())
    style.carTopSpeed = car->tuning().maxForwardSpeed;
  style.lateralGrip = line->grip;
  style.flatOut = line->jump;
  style.topSpeed = line->maxSpeed;
  style.lane = lane;
  follower_ = PathFollower(line->path(), style);
  ready_ = true;
}

void RobotDriver::fixedUpdate() {
  engine::VehicleController* car = car_.get();
  if (!car || car->isDestroyed())
    car_ = car = gameObject().getComponent<engine::VehicleController>();
  if (!ready_ || !car) return;
  engine::VehicleInput& in = car->input();
  // Robots wait on the grid until the player's car is in the race.
  const RaceSession& race = RaceSession::of(*this);
  if (!race.humanPlayerScript || race.isGameFinished) {
    in = {};
    in.brake = 1;
    return;
  }
  giveWay(engine::Time::fixedDeltaTime());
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

void RobotDriver::giveWay(float dt) {
  HumanPlayerScript* human = RaceSession::of(*this).humanPlayerScript.get();
  engine::VehicleController* player = human ? human->currentVehicleController() : nullptr;
  float wantedLane = lane;
  std::vector<OtherCar> traffic;
  if (player) {
    const engine::Vec3 at = human->transform().position();
    const engine::Vec3 rel = at - transform().position();
    engine::Vec3 fwd = transform().forward();
    fwd.y = 0;
    fwd = fwd.normalized();
    const engine::Vec3 right = engine::cross(engine::Vec3::up(), fwd);
    const float ahead = engine::dot(rel, fwd), side = engine::dot(rel, right);
    // Beside it, or about to be: make room on the far side of the road.
    if (std::fabs(ahead) < 12 && std::fabs(side) < 7)
      wantedLane = side > 0 ? -kRoomLane : kRoomLane;
    // Ahead on the road: passed, or followed where there is no room, as any slower car.
    traffic.push_back({at, human->transform().forward() * player->forwardSpeed()});
  }
  follower_.setTraffic(std::move(traffic));
  float& current = follower_.style().lane;
  current += std::clamp(wantedLane - current, -kLaneShift * dt, kLaneShift * dt);
}

void registerRobotDriver() {
  engine::ComponentRegistry::add<RobotDriver>(
      "RobotDriver", [](RobotDriver& d, engine::FieldReader& f) {
        f.required("route", d.route)
            .field("skill", d.skill)
            .field("pace", d.pace)
            .field("lane", d.lane);
        // The negated comparison also rejects NaN, which a plain test for zero or less would let
        // through.
        if (!(d.pace > 0)) f.fail("field \"pace\" must be positive");
        if (!(d.skill > 0 && d.skill <= 1)) f.fail("field \"skill\" must be above 0 and at most 1");
      });
}

}  // namespace velmorine
