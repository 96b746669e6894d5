/*
 * Takes a checkpoint from creation to destruction: start registers it and moves the race goal to
 * it, a player entry closes it and schedules makePassed, and after that update shrinks it away.
 * Two flags keep the stages apart: touched_ covers the delay before the report, passed lets the
 * shrinking begin.
 */
#include "velmorine/driving/track/checkpoint_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/physics/colliders.hpp"
#include "velmorine/driving/track/checkpoint_born_position_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void CheckpointScript::start() {
  GameManager::instance().registerCheckpoint();
  // The goal sits 2.5 units below this object's origin.
  RaceSession::of(*this).goalPosition = transform().position() - engine::Vec3{0, 2.5f, 0};
}

void CheckpointScript::onTriggerEnter(const engine::TriggerEnter& enter) {
  if (passed || touched_) return;
  if (!enter.object || engine::Layers::name(enter.object->layer()) != "Player") return;
  // Off at once, so the car's next step cannot enter it again.
  touched_ = true;
  if (auto* box = gameObject().getComponent<engine::BoxCollider>()) box->setEnabled(false);
  for (auto* capsule : gameObject().getComponentsInChildren<engine::CapsuleCollider>())
    capsule->setEnabled(false);
  invoke([this] { makePassed(); }, kReportDelay);
}

void CheckpointScript::makePassed() {
  if (CheckpointBornPositionScript* parent = parentPosition.get())
    parent->sendBornCommandToRandomNearBornPosition();
  GameManager& game = GameManager::instance();
  RaceSession::of(*this).timerTime += timeToAdd + game.getCurrentLevel().checkPointTimeToAdd;
  game.enterPositionEvent("checkpoint");
  passed = true;
}

void CheckpointScript::update() {
  if (!passed) return;
  engine::Vec3 scale = transform().localScale();
  // Each update keeps 93% of the scale, so an x scale of 1 falls below 0.01 on the 64th frame; the
  // pace follows the frame rate, not game time.
  scale = scale - scale * 0.07f;
  transform().setLocalScale(scale);
  if (flyAnimation) transform().translate({-0.7f, 0.7f, 0});
  if (scale.x < 0.01f) engine::GameObject::destroy(&gameObject());
}

}  // namespace velmorine
