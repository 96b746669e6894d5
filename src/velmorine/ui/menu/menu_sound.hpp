#pragma once
// Menu sounds on the scene's SoundEffects player (silent when the scene has none).
#include "velmorine/services/sound_effects.hpp"

namespace velmorine {

inline void playMenuSound(const engine::AudioClip* SoundEffects::*clip) {
  if (auto* s = SoundEffects::instance()) s->playSound(s->*clip);
}

}  // namespace velmorine
