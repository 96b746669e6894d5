#pragma once
// A checkpoint created by a spawn position. When the player's car enters it, its colliders go off
// at once (so it fires once) and 0.2 s later it reports: the next checkpoint is created, the time
// bonus is added and GameManager hears "checkpoint". Then it shrinks (and drifts away) until it
// is destroyed.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace velmorine {

class CheckpointBornPositionScript;

class CheckpointScript : public engine::Component {
 public:
  static constexpr float kReportDelay = 0.2f;

  float timeToAdd = 0;       // on top of the level's checkpoint bonus
  bool flyAnimation = true;  // drift away while shrinking
  bool passed = false;
  engine::Ref<CheckpointBornPositionScript> parentPosition;

  void setParentPosition(CheckpointBornPositionScript* parent) { parentPosition = parent; }
  // The scheduled second half of passing.
  void makePassed();

  void start() override;
  void update() override;
  void onTriggerEnter(const engine::TriggerEnter& enter) override;

 private:
  bool touched_ = false;  // the colliders are off and makePassed is scheduled
};

}  // namespace velmorine
