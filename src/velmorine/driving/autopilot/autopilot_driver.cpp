#include "velmorine/driving/autopilot/autopilot_driver.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/driving/autopilot/driving_route.hpp"
#include "velmorine/driving/autopilot/robot_driver.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/players/robot_player_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

float AutopilotDriver::tiltFor(float steer) {
  // The input maps a roll r to r / -75 within 25 degrees and r / -42 beyond, so small
  // corrections use the fine band and larger ones the coarse band.
  const float s = std::clamp(steer, -1.0f, 1.0f);
  if (std::fabs(s) <= 25.0f / 75.0f) return -75.0f * s;
  const float r = -42.0f * s;
  return std::fabs(r) > 25.0f ? r : (s > 0 ? -25.0f : 25.0f);
}

void AutopilotDriver::begin() {
  // A first run's defaults (steering buttons among them) are written when the player record is
  // first used; that must happen now, not when an online car appears, over the tilt chosen here.
  PlayerModel::instance();
  playerControlType_ = GameSettings::getControlType();
  if (playerControlType_ != GameSettings::controlType::Gyro)
    GameSettings::setControlType(GameSettings::controlType::Gyro);
  engine::Input::setGyroEnabled(true);
  engine::Input::setGyroRoll(0);
}

void AutopilotDriver::end() {
  touches_.releaseAll();
  engine::Input::setGyroRoll(0);
  if (playerControlType_ != GameSettings::controlType::None &&
      GameSettings::getControlType() != playerControlType_)
    GameSettings::setControlType(playerControlType_);
}

std::optional<float> AutopilotDriver::parseSkill(std::string_view text, std::string& error) {
  if (text.empty()) return 1.0f;
  float skill = 0;
  const char* end = text.data() + text.size();
  const auto [rest, ec] = std::from_chars(text.data(), end, skill);
  if (ec != std::errc() || rest != end || !std::isfinite(skill) || !(skill > 0) || skill > 1) {
    error = "the autopilot's skill must be a number above 0 and at most 1 (got \"" +
            std::string(text) + "\")";
    return std::nullopt;
  }
  return skill;
}

DrivingStyle AutopilotDriver::styleFor(float lateralGrip) const {
  DrivingStyle style;
  style.lateralGrip = lateralGrip;
  style.skill = skill_;
  HumanPlayerScript* human = GameManager::instance().session().humanPlayerScript.get();
  if (engine::VehicleController* vc = human ? human->currentVehicleController() : nullptr)
    style.carTopSpeed = vc->tuning().maxForwardSpeed;
  return style;
}

bool AutopilotDriver::choosePath() {
  GameManager& gm = GameManager::instance();
  HumanPlayerScript* human = gm.session().humanPlayerScript.get();
  if (!human) return false;
  engine::Transform& car = human->transform();
  checkpoints_ = gm.getCurrentLevel().gameType == "checkpoints" && StreetNetwork::find();
  if (checkpoints_) return true;  // planned from goalPosition as checkpoints appear
  DrivingRoute* route = DrivingRoute::nearestTo(car.position());
  if (!route) return false;
  DrivingStyle style = styleFor(route->grip);
  style.flatOut = route->jump;
  style.topSpeed = route->maxSpeed;
  follower_ = PathFollower(route->path(), style);
  return true;
}

void AutopilotDriver::onEvents() {
  GameManager& gm = GameManager::instance();
  const RaceSession& race = gm.session();
  HumanPlayerScript* human = race.humanPlayerScript.get();
  // Nothing to drive while paused, after the finish, or while an online car is held at its start
  // slot for the opponent (pushing on a held car would count as being stuck).
  const bool heldAtStart = gm.gameType == GameManager::GameType::ONLINE && !race.isGameStarted;
  if (!human || engine::Time::timeScale() == 0 || race.isGameFinished || heldAtStart) {
    touches_.releaseAll();
    touches_.update();
    if (!human) havePath_ = false;
    return;
  }
  if (human != car_) {  // a new race (or a respawned car)
    car_ = human;
    havePath_ = false;
    plannedGoal_ = {1e9f, 1e9f, 1e9f};
  }
  if (!havePath_) havePath_ = choosePath();
  if (!havePath_) return;

  engine::Transform& t = human->transform();
  engine::VehicleController* vc = human->currentVehicleController();
  const float speed = vc ? vc->forwardSpeed() : 0.0f;
  if (checkpoints_) {
    const engine::Vec3 goal = race.goalPosition;
    if (engine::distance(goal, plannedGoal_) > 1.0f) {
      plannedGoal_ = goal;
      StreetNetwork* streets = StreetNetwork::find();
      engine::Vec3 heading = t.forward();
      heading.y = 0;
      DrivingStyle style = styleFor(7.0f);
      // A turn closer than the car can slow down for is left for the next intersection.
      const float minAhead = std::max(0.0f, (speed * speed - 144.0f) / (2.0f * 7.0f) + 3.0f);
      RoutePath path(streets->plan(t.position(), heading.normalized(), goal, minAhead), false);
      const int goalIndex = path.nearest(goal);
      follower_ = PathFollower(std::move(path), style);
      // The next checkpoint stands at a neighbouring intersection, maybe round a corner: arrive
      // slowly enough to turn there.
      follower_.setGoal(goalIndex, kCheckpointSpeed);
    }
  }

  // The robots on the road.
  std::vector<OtherCar> traffic;
  for (const auto& robot : race.robotPayerScripts)
    if (RobotPlayerScript* r = robot.get())
      if (engine::VehicleController* rv = r->currentVehicleController())
        traffic.push_back(
            {r->transform().position(), r->transform().forward() * rv->forwardSpeed()});
  follower_.setTraffic(std::move(traffic));

  const double now = engine::Time::time();
  const float dt = lastTime_ < 0 ? engine::Time::deltaTime() : float(now - lastTime_);
  lastTime_ = now;
  DriveCommand c = follower_.drive({t.position(), t.forward(), speed, t.up()}, dt);

  // The reset button is tapped: down for one frame, up the next.
  if (resetTapped_) {
    touches_.release("RefreshButton");
    resetTapped_ = false;
  }
  if (c.reset) {
    touches_.hold("RefreshButton");
    resetTapped_ = true;
  }

  // Pedals: gas forward; the reverse pedal brakes while rolling forward and backs out otherwise.
  const bool gas = !c.reverse && c.throttle > 0.5f;
  const bool reverse = c.reverse || c.brake > 0.5f;
  if (gas)
    touches_.hold("GasPedal");
  else
    touches_.release("GasPedal");
  if (reverse)
    touches_.hold("ReversePedal");
  else
    touches_.release("ReversePedal");
  touches_.update();
  engine::Input::setGyroEnabled(true);
  engine::Input::setGyroRoll(tiltFor(c.steer));
}

void registerAutopilot() {
  registerRouteTypes();
  registerRobotDriver();
  registerDriver("autopilot",
                 [](std::string_view arg, std::string& error) -> std::unique_ptr<Driver> {
                   const std::optional<float> skill = AutopilotDriver::parseSkill(arg, error);
                   if (!skill) return nullptr;
                   return std::make_unique<AutopilotDriver>(*skill);
                 });
}

}  // namespace velmorine
