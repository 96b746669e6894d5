#pragma once
// Crash damage of a car: every hit whose impulse changes the car's speed by more than the
// threshold in one physics step counts as an impact and deforms the car in proportion to how
// hard it was. Repair restores it all.
// Scene data fields: "impactThreshold" (m/s), "deformationPerSpeed" (per m/s above it).
#include "engine/core/component.hpp"

namespace engine {

class VehicleDamage : public Component {
 public:
  float impactThreshold = 4;
  float deformationPerSpeed = 0.03f;

  int impactCount() const { return impacts_; }
  float deformation() const { return deformation_; }  // 0 intact … 1 wrecked
  float lastImpactSpeed() const { return lastImpact_; }
  void repair();

  void fixedUpdate() override;

 private:
  int impacts_ = 0;
  float deformation_ = 0;
  float lastImpact_ = 0;
};

}  // namespace engine
