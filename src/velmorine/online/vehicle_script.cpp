#include "velmorine/online/vehicle_script.hpp"

#include <algorithm>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/net/network_client.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/state_record.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/driving/players/abstract_player_script.hpp"
#include "velmorine/driving/players/online_player_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {
namespace {

VehicleScript::FollowStats& stats() {
  static VehicleScript::FollowStats s;
  return s;
}

}  // namespace

const VehicleScript::FollowStats& VehicleScript::followStats() { return stats(); }
void VehicleScript::resetFollowStats() { stats() = {}; }

void VehicleScript::attach(engine::NetworkClient& client, int view, int owner, bool mine) {
  // Detaches under the old view id, so this must happen before viewId is overwritten.
  if (client_) client_->detachObserver(viewId);
  client_ = &client;
  viewId = view;
  ownerId = owner;
  isMine = mine;
  client.attachObserver(viewId, this);
}

void VehicleScript::awake() {
  if (GameManager::instance().gameType != GameManager::GameType::ONLINE)
    engine::GameObject::destroy(this);
}

void VehicleScript::start() {
  thisRigidbody = gameObject().getComponent<engine::Rigidbody>();
  thisTransform = &transform();
  // Until the first record arrives the copy stays where its networked creation put it.
  correctPlayerPos = thisTransform->position();
  correctPlayerRot = thisTransform->rotation();
  updateTime = engine::Time::time();
  if (isMine)
    engine::log::info("is my view " + std::to_string(ownerId) + " - " + std::to_string(viewId));

  if (!bindPlayerScript()) playerScript = &gameObject().addComponent<OnlinePlayerScript>();
}

// Called again from writeState() and readState() while no vehicle is available, so a script added
// or replaced after start() is still picked up.
bool VehicleScript::bindPlayerScript() {
  playerScript = gameObject().getComponent<AbstractPlayerScript>();
  return playerScript.get() != nullptr;
}

void VehicleScript::onDestroy() {
  // The client holds a pointer to this component, which must be withdrawn before the object goes
  // away.
  if (client_) client_->detachObserver(viewId);
  client_ = nullptr;
}

bool VehicleScript::writeState(engine::StateWriter& out) {
  AbstractPlayerScript* script = playerScript.get();
  engine::VehicleController* vehicle = script ? script->currentVehicleController() : nullptr;
  // Decided before the first value is written, so no partial record is left in the writer.
  if (!vehicle || !thisTransform) {
    bindPlayerScript();
    return false;
  }
  const engine::VehicleInput& input = vehicle->input();
  // These eight values and their order are the contract with readState(); a change here needs the
  // same change there, and a new kOnlineVersion so that unequal programs do not meet.
  out.writeUnit(input.steering);
  out.writeUnit(input.throttle);
  out.writeUnit(input.brake);
  out.writeUnit(input.handbrake);
  out.writePosition(thisTransform->position());
  out.writeQuat(thisTransform->rotation().normalized());
  out.writeVelocity(thisRigidbody ? thisRigidbody->velocity() : engine::Vec3{});
  out.writeVelocity(thisRigidbody ? thisRigidbody->angularVelocity() : engine::Vec3{});
  return true;
}

void VehicleScript::readState(engine::StateReader& in) {
  AbstractPlayerScript* script = playerScript.get();
  engine::VehicleController* vehicle = script ? script->currentVehicleController() : nullptr;
  if (!vehicle || !thisTransform) {
    bindPlayerScript();
    return;
  }
  engine::VehicleInput input;
  input.steering = in.readFloat();
  input.throttle = in.readFloat();
  input.brake = in.readFloat();
  input.handbrake = in.readFloat();
  const engine::Vec3 position = in.readVec3();
  const engine::Quat rotation = in.readQuat();
  const engine::Vec3 velocity = in.readVec3();
  const engine::Vec3 angularVelocity = in.readVec3();
  if (in.failed()) {
    engine::log::warning("VehicleScript: view " + std::to_string(viewId) +
                         " sent a record of another shape; ignored");
    return;
  }
  if (!trackKnown_) {
    // The scene's ground is all there by the first record (the race waits for the opponent).
    track_ = engine::Physics::staticBounds();
    trackKnown_ = true;
  }
  if (!plausible({input.steering, input.throttle, input.brake, input.handbrake, position, velocity,
                  angularVelocity},
                 track_)) {
    // Logged at the first and then every 100th, so a hostile stream cannot flood the log.
    if (implausible_++ % 100 == 0)
      engine::log::warning("VehicleScript: view " + std::to_string(viewId) +
                           " sent a record no car can be in (off the track, too fast or inputs "
                           "out of range); ignored");
    return;
  }
  vehicle->input() = input;
  // At the newest record of a packet the copy's body takes the owner's velocities, so that its
  // own physics carries it on as the owner's car moves until the next packet; the correction then
  // has only the drift to take out. Keeping its own speed, the copy trailed the owner's car by
  // a gap that the pull toward the target never closed between packets.
  if (!isMine && in.laterInFrame() == 0 && thisRigidbody) {
    thisRigidbody->setVelocity(velocity);
    thisRigidbody->setAngularVelocity(angularVelocity);
  }
  correctPlayerPos = position;
  correctPlayerRot = rotation;
  currentVelocity = velocity;
  updateTime = engine::Time::time();
  received_ = true;

  FollowStats& s = stats();
  ++s.records;
  // Measured where the owner's car is now: at the newest record of each packet.
  if (in.laterInFrame() > 0) return;
  const double error = (thisTransform->position() - position).length();
  ++s.samples;
  s.sumError += error;
  s.maxError = std::max(s.maxError, error);
}

bool VehicleScript::plausible(const Record& r,
                              const std::optional<std::pair<engine::Vec3, engine::Vec3>>& track) {
  // The comparisons are written as negated ranges because NaN fails every comparison: `v < -1 || v
  // > 1` would let it through.
  for (float v : {r.steering, r.throttle, r.brake, r.handbrake})
    if (!(v >= -1.0f && v <= 1.0f)) return false;
  if (!(r.velocity.length() <= kMaxSpeed) || !(r.angularVelocity.length() <= kMaxAngularSpeed))
    return false;
  if (!track) return engine::isBounded(r.position);
  const engine::Vec3 lo = track->first, hi = track->second, p = r.position;
  // Ground reaching from x = 0 to 200 admits x from -100 to 300. With its top at y = 10, heights
  // up to 510 pass.
  return p.x >= lo.x - kTrackMargin && p.x <= hi.x + kTrackMargin && p.z >= lo.z - kTrackMargin &&
         p.z <= hi.z + kTrackMargin && p.y >= lo.y - kTrackMargin && p.y <= hi.y + kSkyMargin;
}

float VehicleScript::blendFactor(float step) {
  // A step of 0.02 s gives 0.08, and from 0.25 s on the factor is 1. The clamp keeps a long step
  // from overshooting the target.
  return std::clamp(step * kBlendPerSecond, 0.0f, 1.0f);
}

VehicleScript::Pose VehicleScript::correction(const Pose& current, engine::Vec3 receivedPosition,
                                              engine::Quat receivedRotation,
                                              engine::Vec3 receivedVelocity,
                                              float secondsSinceReceived, float step) {
  Pose next = current;
  next.snapped = false;
  // Where the owner's car should be now. The snap is measured from there, not from the received
  // position: records arrive in packets of several, the received position grows stale between
  // them, and a copy that kept up with a fast car would otherwise be thrown back onto it every
  // time the car had moved 2 on.
  const engine::Vec3 target = receivedPosition + receivedVelocity * secondsSinceReceived;
  if ((target - next.position).length() > kSnapDistance) {
    next.position = target;
    next.rotation = receivedRotation;
    next.snapped = true;
  }
  const float k = blendFactor(step);
  next.position = next.position + (target - next.position) * k;
  next.rotation = engine::nlerp(next.rotation, receivedRotation, k);
  return next;
}

void VehicleScript::fixedUpdate() {
  // The owner's car is left to its own physics; a copy without any record yet stays put.
  if (isMine || !received_ || !thisTransform) return;
  Pose current{thisTransform->position(), thisTransform->rotation()};
  Pose next = correction(current, correctPlayerPos, correctPlayerRot, currentVelocity,
                         engine::Time::time() - updateTime, engine::Time::deltaTime());
  // Only the pose is written. The received velocity serves the extrapolation and is not set on the
  // body, which keeps being driven by the inputs from readState().
  thisTransform->setPosition(next.position);
  thisTransform->setRotation(next.rotation);
}

}  // namespace velmorine
