#pragma once
// The scene's player of short interface and race sounds, reached as SoundEffects::instance().
// The newest player wins: a scene that brings its own replaces the previous one (a second live
// player is reported with "Multiple instances of SoundEffects!"). Clips are set with the scene
// (scene data fields name sounds: "winSound": "win"); playback goes through the AudioSource on
// the same object.
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace velmorine {

class SoundEffects : public engine::Component {
 public:
  // The active player, or null (none created yet, or it ended with its scene).
  static SoundEffects* instance();

  const engine::AudioClip* checkPointSound = nullptr;
  const engine::AudioClip* deathSound = nullptr;
  const engine::AudioClip* winSound = nullptr;
  const engine::AudioClip* pauseSound = nullptr;
  const engine::AudioClip* buttonClick = nullptr;
  const engine::AudioClip* buttonClick2 = nullptr;
  const engine::AudioClip* buttonClick3 = nullptr;
  engine::AudioSource* audioSource = nullptr;

  // Plays the clip once; clips overlap. A null clip is ignored; a player without an AudioSource
  // logs the problem once and stays silent.
  void playSound(const engine::AudioClip* clip);

  void awake() override;

  // Registers "SoundEffects" for scene data.
  static void registerType();

 private:
  bool reportedNoSource_ = false;
};

}  // namespace velmorine
