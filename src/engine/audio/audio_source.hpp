#pragma once
// A sound emitter on a scene object: one-shots that overlap, plus one looping (or single) main
// clip whose volume and pitch follow the fields while it plays, all on the source's bus. Scene data
// fields: "clip" (sound name), "loop", "volume", "pitch", "playOnAwake", "bus" ("effects", the
// default, or "music").
#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"

namespace engine {

class AudioSource : public Component {
 public:
  // Plays the clip once at volume × volumeScale; any number may overlap. Null clips are ignored.
  void playOneShot(const AudioClip* clip, float volumeScale = 1.0f);

  // The main clip: play() (re)starts it, stop() ends it.
  void play();
  void stop();
  bool isPlaying() const;

  const AudioClip* clip() const { return clip_; }
  void setClip(const AudioClip* clip) { clip_ = clip; }
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  float volume() const { return volume_; }
  void setVolume(float volume);
  float pitch() const { return pitch_; }
  void setPitch(float pitch);
  AudioBus bus = AudioBus::Effects;

  bool playOnAwake = false;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Registers "AudioSource" for scene data.
  static void registerType();

 private:
  void pushParams();
  const AudioClip* clip_ = nullptr;
  bool loop_ = false;
  float volume_ = 1, pitch_ = 1;
  VoiceId voice_ = 0;
};

}  // namespace engine
