#include "velmorine/race/race_sounds.hpp"

#include "engine/platform/log.hpp"
#include "velmorine/services/sound_effects.hpp"

namespace velmorine {
namespace {

// Plays one of the player's clips. A scene without a player is reported once (until a player
// appears again) rather than at every event.
void play(const engine::AudioClip* SoundEffects::*clip) {
  static bool reported = false;
  SoundEffects* player = SoundEffects::instance();
  if (!player) {
    if (!reported) engine::log::warning("No SoundEffects in the scene; race sounds are silent");
    reported = true;
    return;
  }
  reported = false;
  player->playSound(player->*clip);
}

}  // namespace

void playCheckPointSound() { play(&SoundEffects::checkPointSound); }
void playWinSound() { play(&SoundEffects::winSound); }
void playDeathSound() { play(&SoundEffects::deathSound); }

}  // namespace velmorine
