/*
 * Finds or creates the scene's race state and turns progress counts into display text and split
 * times. Stars are left to the mode object.
 */
#include "velmorine/race/race_session.hpp"

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

RaceSession::RaceSession() = default;
// Defined here because destroying gameTypeHandler needs the complete AbstractType, which the
// header only forward-declares.
RaceSession::~RaceSession() = default;

RaceSession& RaceSession::of(engine::Scene& scene) {
  if (RaceSession* race = scene.service<RaceSession>()) return *race;
  return scene.emplaceService<RaceSession>();
}

RaceSession& RaceSession::of(const engine::Component& component) {
  return of(component.gameObject().scene());
}

void RaceSession::writeProgress(int count, int target) {
  checkPointInfo = std::to_string(count) + "/" + std::to_string(target);
  noteSplit(count);
}

void RaceSession::noteSplit(int count) {
  // A count of 0 adds nothing, and a repeated 1 is dropped once one split is stored.
  if (count <= static_cast<int>(splits.size()) || isGameFinished) return;
  // Released at 4 s and counted at 16.5 s, the split is 12.5.
  splits.push_back(engine::Time::time() - releaseTime);
  splitClock = timerTime;
}

int RaceSession::levelStars() const {
  return gameTypeHandler ? gameTypeHandler->calculateLevelStars(*this)
                         : AbstractType().calculateLevelStars(*this);
}

}  // namespace velmorine
