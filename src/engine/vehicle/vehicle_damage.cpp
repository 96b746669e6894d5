/*
 * Each fixed update turns the body's last impact impulse into a speed change and, from the
 * threshold up, adds deformation, capped at 1 until repair clears it.
 */
#include "engine/vehicle/vehicle_damage.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/physics/rigidbody.hpp"

namespace engine {

void VehicleDamage::repair() {
  impacts_ = 0;
  deformation_ = 0;
  lastImpact_ = 0;
}

void VehicleDamage::fixedUpdate() {
  // Runs before the step: the impulse is the previous step's.
  const Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (!rb || !rb->body() || !(rb->mass() > 0)) return;
  // Impulse over mass is a speed change: 6000 N·s on 1200 kg gives 5 m/s.
  const float deltaV = rb->body()->lastImpactImpulse() / rb->mass();
  if (deltaV < impactThreshold) return;
  ++impacts_;
  lastImpact_ = deltaV;
  deformation_ =
      std::min(1.0f, deformation_ + (deltaV - impactThreshold * 0.5f) * deformationPerSpeed);
}

}  // namespace engine
