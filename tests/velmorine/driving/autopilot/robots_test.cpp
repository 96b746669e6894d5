// Robots race round the player, not through it: in a real race mission the player's car stands
// still on a robot's own lane some way down the road, and every robot comes up to it at racing
// speed, gets past and never shoves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/driving/autopilot/mission_fixture.hpp"
#include "velmorine/driving/autopilot/robot_driver.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/players/robot_player_script.hpp"

namespace velmorine {
namespace {

// Touches nothing; once the player's car is in the race it is put `along` metres down the first
// robot's line, on that robot's lane, and watched: how far it is ever pushed from where it came
// to rest, and how far past it each robot got.
class ParkedOnTheLine : public Driver {
 public:
  explicit ParkedOnTheLine(float along) : along_(along) {}

  float furthestShove = 0;        // metres, over the ground
  std::vector<float> robotsPast;  // metres along the line beyond the parked car, per robot

  void onInput() override {
    GameManager& game = GameManager::instance();
    HumanPlayerScript* human = game.session().humanPlayerScript.get();
    engine::VehicleController* car = human ? human->currentVehicleController() : nullptr;
    if (!car || game.session().robotPayerScripts.empty()) return;
    std::vector<RobotDriver*> robots;
    for (const auto& r : game.session().robotPayerScripts)
      if (RobotPlayerScript* script = r.get())
        robots.push_back(script->gameObject().getComponent<RobotDriver>());
    if (robots.empty() || !robots.front()) return;
    const RoutePath& line = robots.front()->follower().path();
    if (line.empty()) return;
    if (parkedAt_ < 0) {
      parkedAt_ = static_cast<int>(along_ / line.spacing());
      const engine::Vec3 dir = line.direction(parkedAt_);
      const engine::Vec3 spot =
          line.at(parkedAt_) + engine::cross(engine::Vec3::up(), dir) * robots.front()->lane;
      car->resetUprightAt(spot, std::atan2(dir.x, dir.z) * engine::kRad2Deg);
      settle_ = 60;  // frames for the car to come to rest on its wheels
      return;
    }
    const engine::Vec3 at = human->transform().position();
    if (settle_ > 0) {
      --settle_;
      rest_ = at;
      return;
    }
    furthestShove = std::max(furthestShove, std::hypot(at.x - rest_.x, at.z - rest_.z));
    robotsPast.assign(robots.size(), -1e9f);
    for (std::size_t i = 0; i < robots.size(); ++i)
      if (robots[i])
        robotsPast[i] =
            (line.nearest(robots[i]->transform().position()) - parkedAt_) * line.spacing();
  }

 private:
  float along_;
  int parkedAt_ = -1;
  int settle_ = 0;
  engine::Vec3 rest_;
};

TEST(Robots, GoRoundAStoppedPlayerOnTheirLaneWithoutShovingIt) {
  for (const float along : {250.0f, 600.0f}) {
    SCOPED_TRACE(along);
    ParkedOnTheLine parked(along);
    RaceOptions options;
    options.car = "Lamborghini";
    options.level = 5;  // a robot race on the flat desert road
    options.driverInstance = &parked;
    options.seed = 7;
    options.maxSeconds = 60;
    const RaceRun run = testing::runMission(options);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(parked.robotsPast.size(), 3u);
    EXPECT_LT(parked.furthestShove, 0.3f);
    for (float past : parked.robotsPast) EXPECT_GT(past, 20.0f);
  }
}

}  // namespace
}  // namespace velmorine
