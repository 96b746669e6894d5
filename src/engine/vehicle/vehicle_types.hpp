#pragma once
// Plain description of a car for the vehicle simulation: wheels, tuning, driver inputs and
// assists. Forces in newtons, speeds in m/s, lengths in metres, angles in degrees.
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"
#include "engine/physics/physics_types.hpp"

namespace engine {

struct WheelDesc {
  Vec3 position;  // suspension top in the car object's frame
  float radius = 0.34f;
  float suspensionRestLength = 0.3f;  // spring length at rest, from the top down to the hub
  float suspensionTravel = 0.25f;     // how far the spring may compress or extend
  float suspensionStiffness = 35.0f;  // per kilogram of car (1/s²): stiffer means less sag
  float dampingCompression = 3.0f;    // per kilogram of car (1/s)
  float dampingRelaxation = 4.5f;
  bool driven = false;
  bool steered = false;
  bool handbrake = false;  // the handbrake acts on this wheel
};

// The tuning knobs the player scripts set. Brake forces are per wheel; drive forces are the
// total shared by the driven wheels.
struct VehicleTuning {
  float maxDriveForce = 7000;   // what the tyres transmit while they grip
  float slipDriveForce = 4000;  // what spinning driven wheels still transmit
  float maxBrakeForce = 4500;   // per wheel, at full pedal
  float slipBrakeForce = 1800;  // per wheel, once it locks and slides
  float maxForwardSpeed = 55;
  float maxReverseSpeed = 15;
  float maxSteerAngle = 35;
  float steerSpeed = 220;            // degrees per second the front wheels turn
  float tyreGrip = 1.05f;            // friction coefficient of the tyres on the road
  float lateralStiffness = 0.2f;     // share of a wheel's sideways slip removed per step
  float rollInfluence = 0.25f;       // 0 applies side forces at the centre-of-mass height
  float aeroDrag = 0.5f;             // N per (m/s)²: drag coefficient × area × air density / 2
  float rollingResistance = 0.015f;  // of the wheel load, on paved road
  float engineBraking = 0.07f;       // off the throttle: drivetrain drag, share of weight
  float centerOfMassHeightOffset = 0.1f;  // above the wheel hubs
  float centerOfMassPosition = 0.45f;     // along the wheelbase: 0 rear axle, 1 front axle
};

struct VehicleInput {
  float steering = 0;   // -1 full left … +1 full right
  float throttle = 0;   // -1 full reverse … +1 full forward
  float brake = 0;      // 0 … 1
  float handbrake = 0;  // 0 … 1
};

struct VehicleAssists {
  bool tractionControl = true;  // keeps driven wheels from spinning
  bool brakeAssist = true;      // keeps braked wheels from locking
  bool steeringAssist = true;   // damps yaw beyond what the steering asks for
  bool steeringLimit = true;    // narrows the steering angle as speed grows
};

// Fast: each wheel keeps the pose it had on the chassis in the step's suspension pass and rides
// along with the chassis. Accurate: the wheels are placed again from the suspension geometry
// after every step.
enum class WheelUpdateMode { Fast, Accurate };

enum class WheelSlip { Grip, Spinning, Locked };

struct WheelState {
  Pose pose;               // world pose of the wheel centre (spin and steering included)
  float spinAngle = 0;     // degrees, 0..360, about the axle, growing when rolling forward
  float steerAngle = 0;    // degrees, positive to the right
  float angularSpeed = 0;  // radians per second, positive rolling forward
  bool grounded = false;
  WheelSlip slip = WheelSlip::Grip;
  float load = 0;  // suspension force, N
};

}  // namespace engine
