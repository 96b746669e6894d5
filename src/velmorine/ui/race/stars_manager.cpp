/*
 * Shows the group of stars a won race earned, then reveals its images one at a time. The group is
 * picked once in start, and update stays idle while starHolder is empty, as after a loss.
 */
#include "velmorine/ui/race/stars_manager.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/sound_effects.hpp"

namespace velmorine {

int StarsManager::earnedStars() {
  const RaceSession& race = GameManager::instance().session();
  if (!race.isWin || !race.gameTypeHandler) return 0;
  // The clamp keeps the group index n - 1 within 0 to 2.
  return std::clamp(race.levelStars(), 1, 3);
}

void StarsManager::start() {
  const int n = earnedStars();
  if (n == 0) return;
  engine::Transform* group = n <= transform().childCount() ? transform().child(n - 1) : nullptr;
  if (!group) {
    engine::log::warning("StarsManager: no star group for " + std::to_string(n) + " stars");
    return;
  }
  starHolder = &group->gameObject();
  group->gameObject().setActive(true);
}

void StarsManager::update() {
  engine::GameObject* holder = starHolder.get();
  if (!holder || currentStar >= earnedStars()) return;
  ++frameCounter;
  // The first star appears on the 28th counted frame, the second on the 56th.
  if (frameCounter % kRevealFrames != 0) return;
  if (currentStar < holder->transform().childCount())
    holder->transform().child(currentStar)->gameObject().setActive(true);
  if (SoundEffects* sounds = SoundEffects::instance()) sounds->playSound(sounds->buttonClick);
  ++currentStar;
}

}  // namespace velmorine
