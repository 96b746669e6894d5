// The small trigger components of the tracks: finish line, security point, water and the pulsing
// marker.
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/math/vec.hpp"
#include "velmorine/driving/track/finish_position_script.hpp"
#include "velmorine/driving/track/position_animation_script.hpp"
#include "velmorine/driving/track/security_point_script.hpp"
#include "velmorine/driving/track/water_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {
namespace {

// A null object counts as not being on the layer, so callers can pass enter.root unchecked.
bool onPlayerLayer(const engine::GameObject* object) {
  return object && engine::Layers::name(object->layer()) == "Player";
}

}  // namespace

void FinishPositionScript::onTriggerEnter(const engine::TriggerEnter& enter) {
  if (onPlayerLayer(enter.root)) GameManager::instance().enterPositionEvent("finish");
}

void SecurityPointScript::onTriggerEnter(const engine::TriggerEnter& enter) {
  const AbstractType* mode = RaceSession::of(*this).gameTypeHandler.get();
  if (!mode) return;  // no race rules to report to
  // With currentLap at -1 and passedLapsCount at 0, the first pass reports and raises currentLap
  // to 0; further passes stay silent until the count reaches 1.
  if (currentLap < mode->passedLapsCount && onPlayerLayer(enter.root)) {
    GameManager::instance().enterPositionEvent("securitypoint");
    currentLap += 1;
  }
}

void WaterScript::onTriggerEnter(const engine::TriggerEnter&) {
  invoke([this] { waterCrash(); }, kCrashDelay);
}

void WaterScript::waterCrash() { GameManager::instance().doDeathAction("WATER CRASH"); }

// Both ends of the pulse are measured from this scale, so it has to be stored before the first
// update.
void PositionAnimationScript::start() { startScale = transform().localScale(); }

void PositionAnimationScript::update() {
  const float f = engine::clamp01(scaleSpeed);
  engine::Vec3 scale = transform().localScale();
  const engine::Vec3 goal = back ? startScale : startScale + scaleSize;
  scale = scale + (goal - scale) * f;
  transform().setLocalScale(scale);
  // A fractional step only creeps up on its goal, hence the tolerance. Only x decides the turn:
  // with the default size and speed the first growth starts 0.5 away and is within 0.05 after 22
  // frames.
  if (std::fabs(scale.x - goal.x) <= 0.05f) back = !back;
}

}  // namespace velmorine
