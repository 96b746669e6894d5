#include "engine/vehicle/vehicle_dynamics.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/bullet_convert.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

constexpr float kGravity = 9.81f;
// Assisted wheels work just under the tyre's limit, leaving some grip for cornering.
constexpr float kAssistedShare = 0.9f;

// Mass the contact point shows to an impulse along `d` (r from the centre of mass).
btScalar effectiveMass(const btRigidBody& body, const btVector3& r, const btVector3& d) {
  const btVector3 rxd = r.cross(d);
  const btScalar denom =
      body.getInvMass() + d.dot((body.getInvInertiaTensorWorld() * rxd).cross(r));
  return denom > 0 ? 1 / denom : 0;
}

}  // namespace

VehicleDynamics::VehicleDynamics(PhysicsBody& chassis, btVehicleRaycaster& raycaster,
                                 const std::vector<WheelDesc>& wheels, const VehicleTuning& tuning)
    : btRaycastVehicle(btVehicleTuning(), chassis.bulletBody(), &wheelRays_),
      chassis_(chassis),
      world_(chassis.world()),
      raycaster_(raycaster),
      wheelRays_(raycaster),
      tuning_(tuning),
      desc_(wheels) {
  setCoordinateSystem(0, 1, 2);
  float front = -1e9f, rear = 1e9f;
  for (WheelDesc& w : desc_) {
    if (!(w.radius >= 0.05f)) {
      log::warning("Vehicle wheel radius " + std::to_string(w.radius) +
                   " is too small; using 0.05 m");
      w.radius = 0.05f;
    }
    front = std::max(front, w.position.z);
    rear = std::min(rear, w.position.z);
    if (w.driven) ++driven_;
  }
  wheelbase_ = desc_.empty() ? 2.5f : std::max(front - rear, 0.5f);
  for (const WheelDesc& w : desc_) {
    btVehicleTuning t;
    t.m_suspensionStiffness = w.suspensionStiffness;
    t.m_suspensionCompression = w.dampingCompression;
    t.m_suspensionDamping = w.dampingRelaxation;
    t.m_maxSuspensionTravelCm = w.suspensionTravel * 100;
    t.m_frictionSlip = tuning_.tyreGrip;
    t.m_maxSuspensionForce = 1e6f;
    btWheelInfo& info = addWheel(toBt(w.position), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                 w.suspensionRestLength, w.radius, t, w.steered);
    info.m_rollInfluence = tuning_.rollInfluence;
  }
  state_.resize(desc_.size());
  wheelInChassis_.resize(int(desc_.size()), btTransform::getIdentity());
  driveForce_.assign(desc_.size(), 0);
  brakeForce_.assign(desc_.size(), 0);
  handbraked_.assign(desc_.size(), false);
  placeCenterOfMass();
  chassis_.setNeverSleeps(true);
  resetSuspension();
  for (int i = 0; i < getNumWheels(); ++i) {
    updateWheelTransform(i, false);
    state_[toIndex(i)].pose = fromBt(getWheelTransformWS(i));
    wheelInChassis_[i] = getRigidBody()->getWorldTransform().inverse() * getWheelTransformWS(i);
  }
  world_.addAction(this, &chassis_);
}

VehicleDynamics::~VehicleDynamics() { world_.removeAction(this); }

VehicleDynamics::WheelRays::WheelRays(btVehicleRaycaster& rays)
    : rays_(rays), sensing_(dynamic_cast<SurfaceRaycaster*>(&rays)) {}

void VehicleDynamics::WheelRays::beginStep(int wheels) {
  surfaces_.assign(std::size_t(std::max(wheels, 0)), SurfaceMaterial{});
  next_ = 0;
  if (sensing_) sensing_->beginStep();
}

void* VehicleDynamics::WheelRays::castRay(const btVector3& from, const btVector3& to,
                                          btVehicleRaycasterResult& result) {
  void* hit = rays_.castRay(from, to, result);
  if (hit && sensing_ && next_ < int(surfaces_.size()))
    surfaces_[toIndex(next_)] = sensing_->lastSurface();
  ++next_;
  return hit;
}

void VehicleDynamics::setTuning(const VehicleTuning& tuning) {
  const bool moveCom = tuning.centerOfMassHeightOffset != tuning_.centerOfMassHeightOffset ||
                       tuning.centerOfMassPosition != tuning_.centerOfMassPosition;
  tuning_ = tuning;
  for (int i = 0; i < getNumWheels(); ++i) {
    m_wheelInfo[i].m_rollInfluence = tuning_.rollInfluence;
    m_wheelInfo[i].m_frictionSlip = tuning_.tyreGrip;
  }
  if (moveCom) placeCenterOfMass();
}

void VehicleDynamics::placeCenterOfMass() {
  if (desc_.empty()) return;
  float hub = 0, front = -1e9f, rear = 1e9f;
  for (const WheelDesc& w : desc_) {
    hub += w.position.y - w.suspensionRestLength;
    front = std::max(front, w.position.z);
    rear = std::min(rear, w.position.z);
  }
  hub /= float(desc_.size());
  const Vec3 com{0, hub + tuning_.centerOfMassHeightOffset,
                 lerpf(rear, front, clamp01(tuning_.centerOfMassPosition))};
  chassis_.setCenterOfMass(com);
  // Bullet places wheels relative to the centre of mass.
  for (int i = 0; i < getNumWheels(); ++i)
    m_wheelInfo[i].m_chassisConnectionPointCS = toBt(desc_[toIndex(i)].position - com);
}

float VehicleDynamics::forwardSpeed() const {
  const Pose p = chassis_.pose();
  return dot(chassis_.velocity(), p.rotation * Vec3::forward());
}

float VehicleDynamics::drivenWheelSpeed() const {
  float sum = 0;
  int n = 0;
  for (std::size_t i = 0; i < desc_.size(); ++i)
    if (desc_[i].driven) {
      sum += state_[i].angularSpeed;
      ++n;
    }
  return n ? sum / float(n) : 0;
}

// The widest steering angle that still keeps the front tyres near their grip at this speed.
float VehicleDynamics::steerLimit(float speed) const {
  if (speed < 1) return tuning_.maxSteerAngle;
  const float angle =
      std::atan(2.0f * tuning_.tyreGrip * kGravity * wheelbase_ / (speed * speed)) * kRad2Deg;
  return std::clamp(angle, std::min(5.0f, tuning_.maxSteerAngle), tuning_.maxSteerAngle);
}

void VehicleDynamics::updateAction(btCollisionWorld*, btScalar step) {
  const float dt = float(step);
  if (getRigidBody()->getInvMass() == 0) {
    // A kinematic (held) car: nothing to drive; the wheels just stay on it.
    for (int i = 0; i < getNumWheels(); ++i) {
      updateWheelTransform(i, false);
      state_[toIndex(i)].pose = fromBt(getWheelTransformWS(i));
      state_[toIndex(i)].angularSpeed = 0;
      wheelInChassis_[i] = getRigidBody()->getWorldTransform().inverse() * getWheelTransformWS(i);
    }
    return;
  }
  applyControls(dt);
  wheelRays_.beginStep(getNumWheels());
  updateVehicle(step);  // transforms, suspension rays and springs, then our updateFriction
  finishStep(dt);
}

void VehicleDynamics::applyControls(float dt) {
  const float v = forwardSpeed();
  const float limit = assists.steeringLimit ? steerLimit(std::fabs(v)) : tuning_.maxSteerAngle;
  const float target = clampf(std::isfinite(input.steering) ? input.steering : 0, -1, 1) * limit;
  steerAngle_ = moveTowards(steerAngle_, target, tuning_.steerSpeed * dt);
  for (int i = 0; i < getNumWheels(); ++i)
    setSteeringValue(desc_[toIndex(i)].steered ? steerAngle_ * kDeg2Rad : 0, i);

  const float t = clampf(std::isfinite(input.throttle) ? input.throttle : 0, -1, 1);
  float force = 0;
  // The drive fades out over the last 2 m/s below each speed limit.
  if (t > 0)
    force = t * tuning_.maxDriveForce * clamp01((tuning_.maxForwardSpeed - v) / 2);
  else if (t < 0)
    force = t * tuning_.maxDriveForce * clamp01((tuning_.maxReverseSpeed + v) / 2);
  const float perWheel = driven_ ? force / float(driven_) : 0;
  const float brake = clamp01(std::isfinite(input.brake) ? input.brake : 0) * tuning_.maxBrakeForce;
  const float hand =
      clamp01(std::isfinite(input.handbrake) ? input.handbrake : 0) * tuning_.maxBrakeForce;
  for (std::size_t i = 0; i < desc_.size(); ++i) {
    driveForce_[i] = desc_[i].driven ? perWheel : 0;
    brakeForce_[i] = brake + (desc_[i].handbrake ? hand : 0);
    handbraked_[i] = desc_[i].handbrake && hand > 0;
  }
}

// The tyre model: each wheel transmits drive and brake forces and resists sideways slip, all
// within a friction circle of grip × load. Beyond it a wheel spins or locks (unless an assist
// holds it just under the limit) and then passes only the slip force and little side grip.
void VehicleDynamics::updateFriction(btScalar step) {
  btRigidBody& body = *getRigidBody();
  const float dt = float(step);
  const btVector3 up = body.getWorldTransform().getBasis().getColumn(1);
  // All impulses come from the velocities at the start of the pass, then apply together, so
  // no wheel is favoured by the order of the wheels.
  // Emptied, not cleared: Bullet's clear() frees the storage, and the pass would allocate again
  // for every car every step.
  pushImpulse_.resizeNoInitialize(0);
  pushAt_.resizeNoInitialize(0);
  int grounded = 0;
  for (int i = 0; i < getNumWheels(); ++i) grounded += m_wheelInfo[i].m_raycastInfo.m_isInContact;
  // Each wheel that holds the car still takes its share of stopping it, or together they overshoot.
  const float share = grounded ? 1.0f / float(grounded) : 1.0f;
  // Off the throttle the engine and drivetrain hold the car back through the driven wheels.
  const float engineDrag =
      driven_ && body.getInvMass() > 0
          ? tuning_.engineBraking * kGravity / float(body.getInvMass()) / float(driven_)
          : 0.0f;
  for (int i = 0; i < getNumWheels(); ++i) {
    btWheelInfo& w = m_wheelInfo[i];
    WheelState& st = state_[toIndex(i)];
    st.grounded = w.m_raycastInfo.m_isInContact;
    st.load = st.grounded ? std::min(w.m_wheelsSuspensionForce, w.m_maxSuspensionForce) : 0;
    if (!st.grounded) {
      st.slip = WheelSlip::Grip;
      continue;
    }
    const btVector3& n = w.m_raycastInfo.m_contactNormalWS;
    btVector3 side = getWheelTransformWS(i).getBasis().getColumn(0);
    side -= n * side.dot(n);
    if (side.length2() < 1e-8f) continue;
    side.normalize();
    const btVector3 fwd = side.cross(n);
    const btVector3 r = w.m_raycastInfo.m_contactPointWS - body.getCenterOfMassPosition();
    const btVector3 vel = body.getVelocityInLocalPoint(r);
    const float vF = float(vel.dot(fwd)), vS = float(vel.dot(side));
    const SurfaceMaterial ground = wheelRays_.surface(i);
    const float grip = st.load * tuning_.tyreGrip * ground.grip * dt;
    const float mF = float(effectiveMass(body, r, fwd)), mS = float(effectiveMass(body, r, side));
    const bool rolling = std::fabs(vF) > 0.5f;
    WheelSlip slip = WheelSlip::Grip;

    float impulse = 0;
    const float brake = brakeForce_[toIndex(i)] * dt;
    if (brake > 0) {
      float limit = brake;
      const bool lock = rolling && (handbraked_[toIndex(i)] ? brake > 0.3f * grip
                                                            : brake > grip && !assists.brakeAssist);
      if (lock) {
        slip = WheelSlip::Locked;
        limit = std::min(tuning_.slipBrakeForce * dt, grip);
      } else {
        limit = std::min(limit, grip * kAssistedShare);
      }
      impulse = clampf(-vF * mF * share, -limit, limit);  // never more than what stops the car
    }
    float drive = driveForce_[toIndex(i)] * dt;
    if (drive != 0 && slip != WheelSlip::Locked) {
      if (std::fabs(drive) > grip) {
        if (assists.tractionControl) {
          drive = std::copysign(grip * kAssistedShare, drive);
        } else {
          drive =
              std::copysign(std::min(tuning_.slipDriveForce / float(driven_) * dt, grip), drive);
          slip = WheelSlip::Spinning;
        }
      }
      impulse += drive;
    }
    // What holds a rolling wheel back: the tyre's rolling resistance, the ground's own (on loose
    // ground growing with the square of the speed) and, off the throttle, the drivetrain's drag on
    // a driven wheel (fading out at walking pace so it never holds a parked car on a slope). It
    // only ever slows the wheel, never pushes it the other way.
    float resist =
        (tuning_.rollingResistance + ground.rollingResistance + ground.softness * vF * vF) *
        st.load;
    if (desc_[toIndex(i)].driven && driveForce_[toIndex(i)] == 0 && brakeForce_[toIndex(i)] == 0)
      resist += engineDrag * clamp01(std::fabs(vF) / 2.0f);
    resist *= dt;
    if (slip != WheelSlip::Locked) {
      const float stop = -vF * mF * share - impulse;  // what would stop it after the other forces
      impulse += clampf(stop, -resist, resist);
    }
    float sideGrip = grip * (slip == WheelSlip::Locked     ? 0.3f
                             : slip == WheelSlip::Spinning ? 0.55f
                                                           : 1.0f);
    sideGrip = std::sqrt(std::max(0.0f, sideGrip * sideGrip - impulse * impulse));
    const float sideImpulse = clampf(-vS * mS * tuning_.lateralStiffness, -sideGrip, sideGrip);

    pushImpulse_.push_back(fwd * impulse);
    pushAt_.push_back(r);
    // Side forces act nearer the centre-of-mass height, as real suspension geometry does.
    pushImpulse_.push_back(side * sideImpulse);
    pushAt_.push_back(r - up * (up.dot(r) * (1 - w.m_rollInfluence)));
    st.slip = slip;
    // Remember the road speed under the wheel for its spin.
    st.angularSpeed = slip == WheelSlip::Locked ? 0
                      : slip == WheelSlip::Spinning
                          ? (vF + std::copysign(8.0f, drive)) / w.m_wheelsRadius
                          : vF / w.m_wheelsRadius;
  }
  for (int i = 0; i < pushImpulse_.size(); ++i) body.applyImpulse(pushImpulse_[i], pushAt_[i]);
}

void VehicleDynamics::finishStep(float dt) {
  btRigidBody& body = *getRigidBody();
  const btVector3 v = body.getLinearVelocity();
  const float speed = float(v.length());
  if (speed > 0) body.applyCentralImpulse(-v * (tuning_.aeroDrag * speed * dt));

  int grounded = 0;
  for (const WheelState& s : state_) grounded += s.grounded;
  const float vf = forwardSpeed();
  if (assists.steeringAssist && grounded >= 2 && std::fabs(vf) > 3) {
    // Damp yaw beyond what the steering asks for (oversteer, spins); never add yaw.
    const btVector3 up = body.getWorldTransform().getBasis().getColumn(1);
    const float yaw = float(body.getAngularVelocity().dot(up));
    const float cap = tuning_.tyreGrip * kGravity / std::fabs(vf);
    const float target = clampf(vf * std::tan(steerAngle_ * kDeg2Rad) / wheelbase_, -cap, cap);
    const float excess = yaw - target;
    if (std::fabs(yaw) > std::fabs(target) || yaw * target < 0) {
      const btScalar invI = up.dot(body.getInvInertiaTensorWorld() * up);
      if (invI > 0) body.applyTorqueImpulse(up * btScalar(-excess * 0.2f / invI));
    }
  }

  const float t = clampf(std::isfinite(input.throttle) ? input.throttle : 0, -1, 1);
  for (int i = 0; i < getNumWheels(); ++i) {
    btWheelInfo& w = m_wheelInfo[i];
    WheelState& st = state_[toIndex(i)];
    if (!st.grounded) {
      st.angularSpeed *= 0.99f;  // a wheel in the air runs down, or up when driven
      if (desc_[toIndex(i)].driven && t != 0)
        st.angularSpeed =
            moveTowards(st.angularSpeed, t * tuning_.maxForwardSpeed / w.m_wheelsRadius, 60 * dt);
      if (brakeForce_[toIndex(i)] > 0) st.angularSpeed = 0;
    }
    st.spinAngle = std::fmod(st.spinAngle + st.angularSpeed * dt * kRad2Deg, 360.0f);
    if (st.spinAngle < 0) st.spinAngle += 360;
    st.steerAngle = float(w.m_steering) * kRad2Deg;
    w.m_rotation = st.spinAngle * kDeg2Rad;
    updateWheelTransform(i, false);  // spin and steering of this step
    st.pose = fromBt(getWheelTransformWS(i));
    wheelInChassis_[i] = body.getWorldTransform().inverse() * getWheelTransformWS(i);
  }
}

WheelState VehicleDynamics::wheel(int i) const {
  VELMORINE_ASSERT(i >= 0 && i < wheelCount(), "a wheel index outside the car");
  WheelState s = state_[toIndex(i)];
  if (wheelUpdateMode == WheelUpdateMode::Fast)
    s.pose = fromBt(getRigidBody()->getWorldTransform() * wheelInChassis_[i]);
  return s;
}

void VehicleDynamics::afterStep(float) {
  if (wheelUpdateMode != WheelUpdateMode::Accurate) return;
  // Follow the chassis to where this step's integration moved it.
  for (int i = 0; i < getNumWheels(); ++i) {
    updateWheelTransform(i, false);
    state_[toIndex(i)].pose = fromBt(getWheelTransformWS(i));
  }
}

void VehicleDynamics::resetUpright() {
  const Pose p = chassis_.pose();
  const Vec3 f = p.rotation * Vec3::forward();
  resetUpright(p.position, (f.x == 0 && f.z == 0) ? 0 : std::atan2(f.x, f.z) * kRad2Deg);
}

void VehicleDynamics::resetUpright(Vec3 position, float yaw) {
  const Pose p{position, chassis_.pose().rotation};
  float bottom = 0;  // lowest tyre point below the object origin, at rest
  for (const WheelDesc& w : desc_)
    bottom = std::min(bottom, w.position.y - w.suspensionRestLength - w.radius);
  float groundY = p.position.y + bottom;
  btVehicleRaycaster::btVehicleRaycasterResult hit;
  const Vec3 from = p.position + Vec3{0, 1.5f, 0}, to = p.position - Vec3{0, 50, 0};
  if (raycaster_.castRay(toBt(from), toBt(to), hit))
    groundY = float(hit.m_hitPointInWorld.y());
  else
    log::warning("Vehicle reset found no road below; standing it up where it is");
  chassis_.setPose(
      {{p.position.x, groundY - bottom + 0.05f, p.position.z}, Quat::euler(0, yaw, 0)});
  chassis_.setVelocity({});
  chassis_.setAngularVelocity({});
  resetSuspension();
  steerAngle_ = 0;
  for (WheelState& s : state_) s.angularSpeed = 0;
}

}  // namespace engine
