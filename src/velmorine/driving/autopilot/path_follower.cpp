#include "velmorine/driving/autopilot/path_follower.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmorine {

using engine::Vec3;

namespace {
constexpr float kStuckSpeed = 0.8f;     // m/s below which a car pushing on is stuck
constexpr float kStuckAfter = 2.0f;     // s of pushing without moving
constexpr float kBackOutFor = 1.6f;     // s spent backing out
constexpr float kLostDistance = 30.0f;  // m from the line before searching all of it again
constexpr float kTippedFor = 1.0f;      // s on its side or roof before a reset
constexpr int kBackOutsBeforeReset = 2;
constexpr float kCarClearance = 3.2f;  // m between the centre lines of two cars side by side
constexpr float kPassLane = 4.0f;      // m off the line a car may move to pass
constexpr float kLaneShift = 2.5f;     // m/s it moves across the road
}  // namespace

float DrivingStyle::speedShare() const { return pace * (0.7f + 0.3f * skill); }

float DrivingStyle::cornerGrip() const { return lateralGrip * (0.3f + 0.7f * skill); }

float DrivingStyle::straightSpeed() const {
  if (carTopSpeed <= 0 || skill >= 1) return topSpeed;
  return std::min(topSpeed, carTopSpeed * (0.5f + 0.5f * skill));
}

float DrivingStyle::brakeDelay() const { return 0.8f * (1.0f - skill); }

void PathFollower::setPath(RoutePath path) {
  path_ = std::move(path);
  index_ = -1;
  cornerSquared_.clear();
  cornerGrip_ = -1;
}

const std::vector<float>& PathFollower::cornerSpeedsSquared(float grip) const {
  if (grip == cornerGrip_ && cornerSquared_.size() == std::size_t(path_.size()))
    return cornerSquared_;
  cornerGrip_ = grip;
  cornerSquared_.assign(std::size_t(path_.size()), -1.0f);
  for (int j = 0; j < path_.size(); ++j)
    if (const float kappa = path_.curvature(j); kappa > 1e-4f) {
      const float corner = std::sqrt(grip / kappa);
      cornerSquared_[std::size_t(j)] = corner * corner;
    }
  return cornerSquared_;
}

float PathFollower::allowedSpeed(int i, float currentSpeed) const {
  const float top = style_.straightSpeed();
  if (path_.empty()) return top;
  // Look as far ahead as stopping from the current speed takes, and a margin.
  const float horizon = currentSpeed * currentSpeed / (2.0f * style_.braking) + 30.0f;
  const int steps = std::min(path_.size(), static_cast<int>(horizon / path_.spacing()) + 1);
  const std::vector<float>& corners = cornerSpeedsSquared(style_.cornerGrip());
  // A late braker reacts to a bend as if it were this much further away.
  const float late = style_.brakeDelay() * std::max(currentSpeed, 0.0f);
  float allowed = top;
  float d = 0;
  int j = i;
  for (int k = 0; k < steps; ++k) {
    if (path_.isEnd(j)) break;
    // A bend whose speed is not a number (a negative grip) limits nothing, as std::min would
    // keep `allowed` against it.
    if (const float corner2 = corners[std::size_t(path_.advance(j, 0))]; corner2 >= 0) {
      const float ahead = d > 0 ? d + late : 0.0f;  // the bend under the car is no surprise
      allowed = std::min(allowed, std::sqrt(corner2 + 2.0f * style_.braking * ahead));
    }
    j = path_.advance(j, 1);
    d += path_.spacing();
  }
  return allowed;
}

float PathFollower::lineSpeed(int i, float currentSpeed) const {
  float allowed = 1e9f;
  if (path_.empty()) return allowed;
  const float horizon = currentSpeed * currentSpeed / (2.0f * style_.braking) + 30.0f;
  const int steps = std::min(path_.size(), static_cast<int>(horizon / path_.spacing()) + 1);
  float d = 0;
  int j = i;
  for (int k = 0; k < steps; ++k) {
    if (const float v = path_.speedAt(j); v > 0)
      allowed = std::min(allowed, std::sqrt(v * v + 2.0f * style_.braking * d));
    if (path_.isEnd(j)) break;
    j = path_.advance(j, 1);
    d += path_.spacing();
  }
  return allowed;
}

DriveCommand PathFollower::drive(const DriveState& s, float dt) {
  DriveCommand cmd;
  if (path_.empty()) return cmd;

  // Where on the line the car is: near the last place, or anywhere when it got lost.
  index_ = path_.nearest(s.position, index_, 15, 40);
  if (engine::distance(path_.at(index_), s.position) > kLostDistance)
    index_ = path_.nearest(s.position);

  Vec3 fwd = s.forward;
  fwd.y = 0;
  fwd = fwd.normalized();
  const Vec3 right = engine::cross(Vec3::up(), fwd);
  auto headingError = [&](Vec3 target) {
    Vec3 d = target - s.position;
    return std::atan2(engine::dot(d, right), engine::dot(d, fwd));
  };

  // On its side or roof, or wedged where backing out does not help: the reset button.
  upsideDownTime_ = s.up.y < 0.3f ? upsideDownTime_ + dt : 0.0f;
  if (upsideDownTime_ > kTippedFor || backOuts_ > kBackOutsBeforeReset) {
    upsideDownTime_ = 0;
    backOuts_ = 0;
    reverseTime_ = 0;
    stuckTime_ = 0;
    cmd.reset = true;
    return cmd;
  }

  // Backing out of a wall or a ditch: reverse with the wheels turned the other way.
  if (reverseTime_ > 0) {
    reverseTime_ -= dt;
    cmd.reverse = true;
    cmd.throttle = 1;
    cmd.steer = std::clamp(-headingError(path_.at(path_.advance(index_, 6))) * style_.steerGain,
                           -1.0f, 1.0f);
    return cmd;
  }

  const float speed = s.speed;
  // Traffic, in lanes (metres right of the line where each car is): a slower car ahead across
  // this car's lane is passed on the side this car is already on, or on the other when that one
  // leaves the road, or else followed. It is looked for as far ahead as moving over or stopping
  // takes at this speed.
  if (!laneSet_) {
    lane_ = style_.lane;
    laneSet_ = true;
  }
  float wantedLane = style_.lane;
  float follow = 1e9f;  // speed cap behind a car that cannot be passed
  const float moveOver = kCarClearance / kLaneShift * std::max(speed, 0.0f) + 10.0f;
  const float stop = speed * speed / (2.0f * style_.braking) + 10.0f;
  const float window = std::max({35.0f, moveOver, stop});
  const int windowSteps = static_cast<int>(window / path_.spacing()) + 1;
  for (const OtherCar& o : traffic_) {
    const int j = path_.nearest(o.position, index_, 3, windowSteps);
    if (engine::distance(path_.at(j), o.position) > kPassLane + kCarClearance) continue;
    int steps = j - index_;
    if (path_.closed() && steps < -path_.size() / 2) steps += path_.size();
    const float ahead = float(steps) * path_.spacing();
    if (ahead < -4 || ahead > window) continue;
    const Vec3 along = path_.direction(j);
    const float theirLane = engine::dot(o.position - path_.at(j), engine::cross(Vec3::up(), along));
    const float theirs = engine::dot(o.velocity, along);
    const float gap = theirLane - lane_;
    if (std::fabs(gap) > kCarClearance || (ahead > 6 && theirs > speed - 0.5f)) continue;
    const float keepSide = theirLane + (gap > 0 ? -kCarClearance : kCarClearance);
    const float otherSide = theirLane + (gap > 0 ? kCarClearance : -kCarClearance);
    if (std::fabs(keepSide) <= kPassLane) {
      wantedLane = keepSide;
    } else if (std::fabs(otherSide) <= kPassLane) {
      wantedLane = otherSide;
    } else if (ahead > 0) {
      follow = std::min(follow, std::max(theirs - 1.0f, 0.0f) +
                                    std::sqrt(2.0f * style_.braking * std::max(ahead - 8, 0.0f)));
    }
  }
  lane_ += std::clamp(wantedLane - lane_, -kLaneShift * dt, kLaneShift * dt);
  const float lookahead = std::clamp(6.0f + 0.45f * std::fabs(speed), 8.0f, 32.0f);
  const int target =
      path_.advance(index_, std::max(1, static_cast<int>(lookahead / path_.spacing())));
  Vec3 aim = path_.at(target);
  if (lane_ != 0) aim += engine::cross(Vec3::up(), path_.direction(target)) * lane_;
  const float err = headingError(aim);
  cmd.steer = std::clamp(err * style_.steerGain, -1.0f, 1.0f);

  float wanted =
      style_.flatOut ? style_.straightSpeed() : allowedSpeed(index_, std::max(speed, 0.0f));
  wanted *= style_.speedShare();
  wanted = std::min(wanted, lineSpeed(index_, std::max(speed, 0.0f)));
  wanted = std::min(wanted, follow);
  if (goalIndex_ >= 0 && index_ <= goalIndex_) {
    const float d = float(goalIndex_ - index_) * path_.spacing();
    // A less practised driver arrives slower, as it takes every bend slower.
    const float arrive = goalSpeed_ * std::sqrt(style_.cornerGrip() / style_.lateralGrip);
    wanted = std::min(wanted, std::sqrt(arrive * arrive + 2.0f * style_.braking * d));
  }
  // A big heading error (a turn not yet made, or facing the wrong way) wants a slow car.
  if (!style_.flatOut && std::fabs(err) > 0.6f)
    wanted = std::min(wanted, 8.0f * style_.speedShare());
  cmd.targetSpeed = wanted;
  if (speed < wanted - 0.5f) {
    cmd.throttle = 1;
  } else if (speed > wanted + 1.5f) {
    cmd.brake = 1;
  }

  if (cmd.throttle > 0 && std::fabs(speed) < kStuckSpeed) {
    stuckTime_ += dt;
    if (stuckTime_ > kStuckAfter) {
      stuckTime_ = 0;
      reverseTime_ = kBackOutFor;
      ++backOuts_;
    }
  } else {
    stuckTime_ = 0;
    if (std::fabs(speed) > 5.0f) backOuts_ = 0;
  }
  return cmd;
}

}  // namespace velmorine
