// The driving line and the decisions taken on it, without a scene: curvature of known shapes,
// braking before a bend, steering toward the line, backing out and the reset, street plans, and
// the tilt that gives a wanted steering through the real input shaping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "velmorine/driving/autopilot/autopilot_driver.hpp"
#include "velmorine/driving/autopilot/driving_route.hpp"
#include "velmorine/driving/autopilot/path_follower.hpp"
#include "velmorine/driving/autopilot/route_path.hpp"
#include "velmorine/driving/input/input_shaping.hpp"

using namespace velmorine;
using engine::Vec3;

namespace {
std::vector<Vec3> circle(float r, int n) {
  std::vector<Vec3> pts;
  for (int i = 0; i < n; ++i) {
    float a = 2 * engine::kPi * i / n;
    pts.push_back({r * std::sin(a), 0, r * std::cos(a)});
  }
  return pts;
}
// Straight for 200 m along +z, then a right-angle turn to +x.
std::vector<Vec3> straightThenCorner() { return {{0, 0, 0}, {0, 0, 200}, {100, 0, 200}}; }
}  // namespace

TEST(RoutePath, CurvatureOfACircleAndAStraight) {
  RoutePath loop(circle(50, 72), true);  // a coarse polygon, rounded as every line is
  ASSERT_FALSE(loop.empty());
  EXPECT_NEAR(loop.length(), 2 * engine::kPi * 50, 3.0);
  for (int i = 0; i < loop.size(); i += 17) EXPECT_NEAR(loop.curvature(i), 1.0f / 50, 0.004f) << i;
  RoutePath line({{0, 0, 0}, {0, 0, 100}}, false);
  for (int i = 0; i < line.size(); ++i) EXPECT_NEAR(line.curvature(i), 0, 1e-4);
  EXPECT_TRUE(line.isEnd(line.size() - 1));
  EXPECT_EQ(line.advance(line.size() - 2, 5), line.size() - 1);  // open lines stop at the end
  EXPECT_EQ(loop.advance(loop.size() - 1, 2), 1);                // loops wrap
  // Rounding turns a sharp corner into a bend of finite radius.
  RoutePath corner(straightThenCorner(), false, 2.0f, 8.0f);
  float peak = 0;
  for (int i = 0; i < corner.size(); ++i) peak = std::max(peak, corner.curvature(i));
  EXPECT_GT(peak, 0.02f);
  EXPECT_LT(peak, 0.5f);
}

// The windowed search walks from `from - back` to `from + ahead` (round a loop, clipped on an
// open line) and keeps the first sample of the least distance: the same answer as asking each
// sample of the walk in turn, wherever the window sits and however wide it is.
TEST(RoutePath, NearestInAWindowIsTheFirstNearestOfTheWalk) {
  auto walked = [](const RoutePath& path, Vec3 p, int from, int back, int ahead) {
    int best = 0;
    float bestD = std::numeric_limits<float>::max();
    for (int k = -back; k <= ahead; ++k) {
      const int i = from + k;
      if (!path.closed() && (i < 0 || i >= path.size())) continue;
      const float d = (path.at(i) - p).lengthSquared();
      if (d < bestD) {
        bestD = d;
        best = path.advance(i, 0);
      }
    }
    return best;
  };
  const RoutePath loop(circle(20, 12), true);  // about 60 samples
  const RoutePath line(straightThenCorner(), false);
  struct Window {
    int back, ahead;
  };
  // Narrow, the robots' and the race position's, one wider than the whole loop, and empty.
  const Window windows[] = {{3, 5}, {15, 40}, {10, 60}, {40, 90}, {0, -1}};
  for (const RoutePath* path : {&loop, &line}) {
    for (const Window w : windows) {
      for (int from = 0; from < path->size(); from += 7) {
        // On the line, off it, midway between two samples (nearly a tie), and far away.
        const Vec3 midway = (path->at(from + 4) + path->at(from + 5)) * 0.5f;
        for (const Vec3 p : {path->at(from + 9), path->at(from - 12) + Vec3{3, 0, -2}, midway,
                             Vec3{0, 0, 0}, Vec3{-30, 5, 210}}) {
          if (w.back == 0) {
            EXPECT_EQ(path->nearest(p), walked(*path, p, 0, 0, path->size() - 1)) << from;
          }
          EXPECT_EQ(path->nearest(p, from, w.back, w.ahead),
                    walked(*path, p, from, w.back, w.ahead))
              << (path->closed() ? "loop" : "line") << " from " << from << " window " << w.back
              << "/" << w.ahead;
        }
      }
    }
  }
  // A loop's window starting before sample 0 meets samples at the end first.
  EXPECT_EQ(loop.nearest(loop.at(loop.size() - 2), 1, 10, 5), loop.size() - 2);
  EXPECT_EQ(line.nearest(line.at(line.size() - 1), line.size() - 3, 2, 60), line.size() - 1);
}

TEST(PathFollower, BrakesBeforeTheBendAndSteersIntoIt) {
  PathFollower f(RoutePath(straightThenCorner(), false));
  // Far from the corner the road allows top speed; close to it, far less.
  const float far = f.allowedSpeed(0, 40);
  const float near = f.allowedSpeed(f.path().nearest({0, 0, 180}), 40);
  EXPECT_GT(far, 60);
  EXPECT_LT(near, 25);
  // Fast, 20 m before the corner: brake.
  DriveCommand c = f.drive({{0, 0, 180}, {0, 0, 1}, 40}, 0.02f);
  EXPECT_GT(c.brake, 0.5f);
  EXPECT_EQ(c.throttle, 0);
  // Slow at the corner: gas, and steer right (+) toward +x.
  c = f.drive({{0, 0, 197}, {0, 0, 1}, 6}, 0.02f);
  EXPECT_GT(c.throttle, 0.5f);
  EXPECT_GT(c.steer, 0.2f);
  // Left of the line on the straight: steer right, back toward it.
  PathFollower g(RoutePath({{0, 0, 0}, {0, 0, 300}}, false));
  c = g.drive({{-3, 0, 50}, {0, 0, 1}, 20}, 0.02f);
  EXPECT_GT(c.steer, 0.05f);
  c = g.drive({{3, 0, 50}, {0, 0, 1}, 20}, 0.02f);
  EXPECT_LT(c.steer, -0.05f);
}

TEST(AutopilotSkill, ParsedFromTheDriverChoiceWithinZeroToOne) {
  struct Case {
    const char* text;
    std::optional<float> skill;
  } cases[] = {{"", 1.0f},
               {"1", 1.0f},
               {"0.7", 0.7f},
               {"0.05", 0.05f},
               {"0", std::nullopt},
               {"1.5", std::nullopt},
               {"-0.5", std::nullopt},
               {"x", std::nullopt},
               {"0.7x", std::nullopt},
               {"nan", std::nullopt},
               {"inf", std::nullopt}};
  for (const Case& c : cases) {
    std::string error;
    const std::optional<float> skill = AutopilotDriver::parseSkill(c.text, error);
    ASSERT_EQ(skill.has_value(), c.skill.has_value()) << c.text;
    if (skill) {
      EXPECT_FLOAT_EQ(*skill, *c.skill) << c.text;
    } else {
      EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
    }
  }
}

// A casual driver takes a bend slower, holds back on a straight and brakes later than the best
// line; at skill 1 the line is the expert's own.
TEST(AutopilotSkill, ALowerSkillIsSlowerInCurvesAndOnStraightsAndBrakesLater) {
  auto follower = [](float skill) {
    DrivingStyle style;
    style.skill = skill;
    style.carTopSpeed = 60;
    return PathFollower(RoutePath(straightThenCorner(), false), style);
  };
  PathFollower expert = follower(1), casual = follower(0.7f);
  const int corner = expert.path().nearest({0, 0, 199});
  EXPECT_LT(casual.allowedSpeed(corner, 10), 0.95f * expert.allowedSpeed(corner, 10));
  EXPECT_GE(expert.allowedSpeed(0, 0), 60);  // the expert asks the car for all it has
  EXPECT_LT(casual.allowedSpeed(0, 0), 0.9f * 60);
  // Late on the brakes: the faster a casual driver comes, the further off it thinks the bend is
  // and the more speed it still allows itself 60 m before it; the expert judges it the same.
  const int before = expert.path().nearest({0, 0, 140});
  EXPECT_NEAR(expert.allowedSpeed(before, 38), expert.allowedSpeed(before, 20), 0.01f);
  PathFollower late = follower(0.5f);
  EXPECT_GT(late.allowedSpeed(before, 38), late.allowedSpeed(before, 20) + 1);
}

TEST(PathFollower, BacksOutWhenStuckThenResetsWhenThatFails) {
  PathFollower f(RoutePath({{0, 0, 0}, {0, 0, 300}}, false));
  DriveState wall{{0, 0, 20}, {0, 0, 1}, 0};
  int backOuts = 0;
  bool reset = false;
  bool wasReversing = false;
  for (int step = 0; step < 50 * 20 && !reset; ++step) {
    DriveCommand c = f.drive(wall, 0.02f);
    if (c.reverse && !wasReversing) ++backOuts;
    wasReversing = c.reverse;
    reset = c.reset;
  }
  EXPECT_EQ(backOuts, 2);  // two back-outs, then the reset button
  EXPECT_TRUE(reset);
  // On its roof: reset after a second.
  PathFollower g(RoutePath({{0, 0, 0}, {0, 0, 300}}, false));
  DriveState roof{{0, 0, 20}, {0, 0, 1}, 10, {0, -1, 0}};
  int steps = 0;
  while (!g.drive(roof, 0.02f).reset && steps < 500) ++steps;
  EXPECT_NEAR(steps * 0.02f, 1.0f, 0.05f);
}

TEST(PathFollower, JumpsAreTakenAtTheRunUpSpeedAndRobotsKeepTheirLane) {
  DrivingStyle jump;
  jump.flatOut = true;
  jump.topSpeed = 30;
  PathFollower f(RoutePath(straightThenCorner(), false), jump);
  DriveCommand c = f.drive({{0, 0, 180}, {0, 0, 1}, 25}, 0.02f);
  EXPECT_GT(c.throttle, 0.5f);  // no lifting for the corner
  c = f.drive({{0, 0, 181}, {0, 0, 1}, 33}, 0.02f);
  EXPECT_GT(c.brake, 0.5f);  // but not beyond the run-up speed
  DrivingStyle robot;
  robot.lane = 3.5f;
  robot.pace = 0.8f;
  PathFollower r(RoutePath({{0, 0, 0}, {0, 0, 300}}, false), robot);
  c = r.drive({{0, 0, 50}, {0, 0, 1}, 10}, 0.02f);
  EXPECT_GT(c.steer, 0.05f);  // toward its lane on the right
  EXPECT_NEAR(c.targetSpeed, 0.8f * robot.topSpeed, 1e-3);
}

// A car stopped on the follower's own lane, on either side of the line, is seen in time at 40 m/s
// and passed with the cars' centre lines apart; one off to the side is left alone.
TEST(PathFollower, MovesOverInTimeForAStoppedCarInItsLane) {
  struct Case {
    float lane, stoppedAt;  // metres right of the line: the follower's lane and the stopped car's
    bool movesOver;
  };
  for (const Case k : {Case{3.5f, 3.5f, true}, Case{-3.5f, -3.5f, true}, Case{0, 0.5f, true},
                       Case{3.5f, -3.5f, false}}) {
    SCOPED_TRACE(testing::Message() << k.lane << " behind " << k.stoppedAt);
    DrivingStyle style;
    style.lane = k.lane;
    PathFollower f(RoutePath({{0, 0, 0}, {0, 0, 600}}, false), style);
    const Vec3 stopped{k.stoppedAt, 0, 200};
    f.setTraffic({{stopped, {0, 0, 0}}});
    // Driven along at 40 m/s wherever it steers to, up to the stopped car's tail.
    float z = 120;
    while (z < stopped.z - 4.5f) {
      f.drive({{f.laneNow(), 0, z}, {0, 0, 1}, 40}, 0.02f);
      z += 40 * 0.02f;
    }
    const float apart = std::fabs(f.laneNow() - k.stoppedAt);
    if (k.movesOver) {
      EXPECT_GE(apart, 3.0f);
    } else {
      EXPECT_NEAR(f.laneNow(), k.lane, 1e-3);
    }
  }
}

TEST(StreetNetwork, PlansAlongTheStreetsAndDrivesThroughTheGoal) {
  StreetNetwork net;
  // A 3 x 3 grid, 80 m apart.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) net.nodes.push_back({i * 80.0f, 0, j * 80.0f});
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      int k = j * 3 + i;
      if (i < 2) net.edges.insert(net.edges.end(), {k, k + 1});
      if (j < 2) net.edges.insert(net.edges.end(), {k, k + 3});
    }
  // From the south-west corner heading east, to the north-east corner.
  auto plan = net.plan({5, 0, 0}, {1, 0, 0}, {160, 0, 160});
  ASSERT_GE(plan.size(), 5u);
  EXPECT_EQ(plan.front().x, 5);
  // Every leg between intersections runs along a street (one coordinate fixed).
  for (std::size_t i = 1; i + 2 < plan.size(); ++i) {
    Vec3 d = plan[i + 1] - plan[i];
    EXPECT_TRUE(std::fabs(d.x) < 1e-3f || std::fabs(d.z) < 1e-3f) << i;
  }
  // It starts at the intersection ahead, not the one behind, and runs on past the goal.
  EXPECT_EQ(plan[1].x, 80);
  EXPECT_GT(engine::distance(plan.back(), {160, 0, 160}), 20);

  // Fast at an intersection where the goal lies to the right: the turn is too close, so the
  // plan goes on to the next intersection and comes round, without turning back.
  auto fast = net.plan({79, 0, 80}, {1, 0, 0}, {80, 0, 0}, 50);
  ASSERT_GE(fast.size(), 4u);
  EXPECT_EQ(fast[1].x, 160);
  EXPECT_EQ(fast[1].z, 80);
  for (std::size_t i = 1; i + 1 < fast.size(); ++i)
    EXPECT_GE(fast[i].x, 79) << "no turning back west";
  // Slow, the same turn is taken at once.
  auto slow = net.plan({79, 0, 80}, {1, 0, 0}, {80, 0, 0}, 0);
  EXPECT_EQ(slow[1].x, 80);
  EXPECT_EQ(slow[2].z, 0);
}

TEST(Autopilot, TiltGivesTheWantedSteeringThroughTheInputShaping) {
  for (float s : {-1.0f, -0.8f, -0.3f, -0.1f, 0.0f, 0.15f, 0.33f, 0.7f, 1.0f}) {
    float got = input_shaping::tiltTarget(AutopilotDriver::tiltFor(s));
    EXPECT_NEAR(got, s, 1e-3) << s;
  }
  // Between the fine and the coarse band the nearest reachable steering is taken.
  float mid = input_shaping::tiltTarget(AutopilotDriver::tiltFor(0.45f));
  EXPECT_GT(mid, 0.3f);
  EXPECT_LE(mid, 0.6f);
}
