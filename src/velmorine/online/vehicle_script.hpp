#pragma once
// Replication of one car of an online race. In the owner's program it writes the car's state
// record each stream tick (the four driver inputs, world position, rotation, velocity and
// angular velocity, in that order); in every other player's program the copy reads it, feeds the
// inputs into its own vehicle physics, gives its body the received velocities at the newest record
// of each packet and, each physics step, pulls it toward the received position extrapolated along
// the received velocity (snapping when it is more than 2 away).
//
// Outside an online race the component removes itself at creation: offline cars carry no
// replication. The network side (view id, owner id, whether the view is this program's) is set by
// whoever creates the car over the network, before the car's first frame.
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"
#include "engine/net/network_listener.hpp"

namespace engine {
class NetworkClient;
class Rigidbody;
class Transform;
}  // namespace engine

namespace velmorine {

class AbstractPlayerScript;

class VehicleScript : public engine::Component, public engine::StateObserver {
 public:
  static constexpr float kSnapDistance = 2.0f;
  static constexpr float kBlendPerSecond = 4.0f;
  // What a car's record may say; a record beyond these is ignored (a peer cannot throw the copy
  // off the world or into numbers that overflow). The track's bounds: the box of the scene's
  // static ground, widened by kTrackMargin (and kSkyMargin upwards, for jumps).
  static constexpr float kMaxSpeed = 150;        // m/s
  static constexpr float kMaxAngularSpeed = 60;  // rad/s
  static constexpr float kTrackMargin = 100;     // m
  static constexpr float kSkyMargin = 500;       // m

  engine::Ref<AbstractPlayerScript> playerScript;  // human in the owner's program, online on a copy
  engine::Rigidbody* thisRigidbody = nullptr;
  engine::Transform* thisTransform = nullptr;
  engine::Vec3 correctPlayerPos;  // last received world position
  engine::Quat correctPlayerRot;  // last received world rotation
  engine::Vec3 currentVelocity;   // last received linear velocity
  float updateTime = 0;           // game time at which the last record arrived

  // The network view of this car. `isMine`: the car belongs to this program (it writes records).
  int viewId = 0;
  int ownerId = 0;
  bool isMine = false;

  // Binds the car to the client's stream of `viewId` (the client reads or writes through this
  // component until it is destroyed).
  void attach(engine::NetworkClient& client, int viewId, int ownerId, bool isMine);

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onDestroy() override;

  bool writeState(engine::StateWriter& out) override;
  void readState(engine::StateReader& in) override;

  // Whether a received record is one a car can be in: inputs in -1..1, speeds below the limits,
  // the position inside `track` (the ground's box; nullopt: no ground to check against).
  struct Record {
    float steering = 0, throttle = 0, brake = 0, handbrake = 0;
    engine::Vec3 position, velocity, angularVelocity;
  };
  static bool plausible(const Record& r,
                        const std::optional<std::pair<engine::Vec3, engine::Vec3>>& track);

  // One physics step of the copy's correction, as a pure function of the values it uses.
  struct Pose {
    engine::Vec3 position;
    engine::Quat rotation;
    bool snapped = false;
  };
  static Pose correction(const Pose& current, engine::Vec3 receivedPosition,
                         engine::Quat receivedRotation, engine::Vec3 receivedVelocity,
                         float secondsSinceReceived, float step);
  // The blend factor of one step: step x 4, limited to 0..1.
  static float blendFactor(float step);

  // How closely the copies of this process followed their owners: at the newest record of every
  // arrival, the distance between the copy and the position the owner reported.
  struct FollowStats {
    std::int64_t records = 0;  // received and taken
    std::int64_t samples = 0;  // packets (their newest records), where the error was measured
    double sumError = 0;
    double maxError = 0;
    double meanError() const { return samples ? sumError / static_cast<double>(samples) : 0; }
  };
  static const FollowStats& followStats();
  static void resetFollowStats();

 private:
  bool bindPlayerScript();
  engine::NetworkClient* client_ = nullptr;
  bool received_ = false;
  std::optional<std::pair<engine::Vec3, engine::Vec3>> track_;
  bool trackKnown_ = false;
  std::int64_t implausible_ = 0;
};

}  // namespace velmorine
