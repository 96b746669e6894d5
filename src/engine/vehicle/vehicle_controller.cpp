/*
 * Ties a simulated vehicle to the Rigidbody on the same object and keeps the two in step.
 * ensureDynamics is the gate: it builds the simulation when the body is ready, rebuilds it when
 * the body has been replaced and drops it otherwise. Input, assists, tuning and update mode are
 * also held here, so they outlive each simulation. After the updates, lateUpdate copies the wheel
 * poses onto the visual objects found in start.
 */
#include "engine/vehicle/vehicle_controller.hpp"

#include <functional>

#include "engine/core/game_object.hpp"
#include "engine/core/index.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/vehicle_dynamics.hpp"
#include "engine/vehicle/vehicle_raycaster.hpp"

namespace engine {
namespace {

// Depth first: a child's whole subtree is searched before its next sibling, and the first match
// wins. `t` itself is not tested.
GameObject* findDescendant(Transform& t, const std::string& name) {
  for (Transform* child : t.children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
    if (GameObject* deeper = findDescendant(*child, name)) return deeper;
  }
  return nullptr;
}

}  // namespace

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

// The reference moves between the stored copy and the live simulation, so fetch it anew rather
// than keep it across a rebuild.
VehicleInput& VehicleController::input() { return dyn_ ? dyn_->input : input_; }
VehicleAssists& VehicleController::assists() { return dyn_ ? dyn_->assists : assists_; }

void VehicleController::setTuning(const VehicleTuning& tuning) {
  tuning_ = tuning;
  if (dyn_) dyn_->setTuning(tuning);
}

void VehicleController::setWheelUpdateMode(WheelUpdateMode mode) {
  mode_ = mode;
  if (dyn_) dyn_->wheelUpdateMode = mode;
}

// May build or drop the simulation as a side effect; the pointer holds only until the next
// rebuild.
VehicleDynamics* VehicleController::dynamics() { return ensureDynamics() ? dyn_.get() : nullptr; }

bool VehicleController::ensureDynamics() {
  Rigidbody* rb = rigidbody_.get();
  if (!rb) rigidbody_ = rb = gameObject().getComponent<Rigidbody>();
  if (!rb || !rb->body() || !isActiveAndEnabled()) {
    dropDynamics();
    return false;
  }
  // An equal generation means the simulation still refers to the current body.
  if (dyn_ && generation_ == rb->bodyGeneration()) return true;
  dropDynamics();
  if (wheels.empty()) return false;
  Physics::syncTransforms();  // the car's colliders join its body first
  // Built before the dynamics, which are given a reference to it; dropDynamics frees the two in
  // the opposite order.
  rays_ = std::make_unique<WorldVehicleRaycaster>(rb->body()->world(), *rb->body());
  dyn_ = std::make_unique<VehicleDynamics>(*rb->body(), *rays_, wheels, tuning_);
  dyn_->input = input_;
  dyn_->assists = assists_;
  dyn_->wheelUpdateMode = mode_;
  generation_ = rb->bodyGeneration();
  return true;
}

void VehicleController::dropDynamics() {
  // Saves what callers changed on the live simulation, for the next one to start with. Tuning and
  // mode need no saving, as their setters store them here too.
  if (dyn_) {
    input_ = dyn_->input;
    assists_ = dyn_->assists;
  }
  dyn_.reset();  // only touches the world, never a chassis that may be gone
  rays_.reset();
}

// Only the part of the velocity along the car's nose: negative in reverse, 0 for a pure sideways
// slide or without a Rigidbody.
float VehicleController::forwardSpeed() const {
  const Rigidbody* rb = rigidbody_.get();
  if (!rb) rb = gameObject().getComponent<Rigidbody>();
  return rb ? dot(rb->velocity(), transform().forward()) : 0.0f;
}

void VehicleController::resetUpright() {
  resetWith([](VehicleDynamics& d) { d.resetUpright(); });
}

void VehicleController::resetUprightAt(Vec3 position, float yawDegrees) {
  resetWith([&](VehicleDynamics& d) { d.resetUpright(position, yawDegrees); });
}

void VehicleController::resetWith(const std::function<void(VehicleDynamics&)>& reset) {
  Physics::syncTransforms();
  if (!ensureDynamics()) {
    log::warning("VehicleController on " + gameObject().name() + ": no simulated body to reset");
    return;
  }
  reset(*dyn_);
  // The reset moved the chassis, so the transform is brought to the same pose at once.
  const Pose p = dyn_->chassis().pose();
  transform().setPosition(p.position);
  transform().setRotation(p.rotation);
}

// Never builds anything. Without a simulation matching the current body it gives the rest pose: a
// wheel mounted at y = 0.5 with rest length 0.3 sits at local y = 0.2.
WheelState VehicleController::wheel(int i) const {
  if (i < 0 || i >= wheelCount()) return {};
  if (dyn_ && i < dyn_->wheelCount() && rigidbody_.get() && rigidbody_->body() &&
      rigidbody_->bodyGeneration() == generation_)
    return dyn_->wheel(i);
  const WheelDesc& w = wheels[toIndex(i)];
  WheelState s;
  s.pose = {transform().transformPoint(w.position - Vec3{0, w.suspensionRestLength, 0}),
            transform().rotation()};
  return s;
}

float VehicleController::drivenWheelSpeed() const {
  if (dyn_ && rigidbody_.get() && rigidbody_->body() && rigidbody_->bodyGeneration() == generation_)
    return dyn_->drivenWheelSpeed();
  return 0;
}

void VehicleController::start() {
  visuals_.clear();
  for (const std::string& name : wheelVisuals) {
    GameObject* visual = name.empty() ? nullptr : findDescendant(transform(), name);
    if (!name.empty() && !visual)
      log::warning("VehicleController on " + gameObject().name() + ": no wheel object \"" + name +
                   "\"");
    // Empty or unfound names still take a slot, which keeps visuals_ in line with the wheels.
    visuals_.emplace_back(visual);
  }
  ensureDynamics();
}

// Picks up a body that appeared or was replaced since the last step.
void VehicleController::fixedUpdate() { ensureDynamics(); }

void VehicleController::lateUpdate() {
  // Bounded by both counts, since the wheel list can change after start.
  for (std::size_t i = 0; i < visuals_.size() && int(i) < wheelCount(); ++i)
    if (GameObject* visual = visuals_[i].get()) {
      const WheelState s = wheel(int(i));
      visual->transform().setPosition(s.pose.position);
      visual->transform().setRotation(s.pose.rotation);
    }
}

void VehicleController::onDisable() { dropDynamics(); }
void VehicleController::onDestroy() { dropDynamics(); }

}  // namespace engine
