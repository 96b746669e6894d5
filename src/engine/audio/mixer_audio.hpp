#pragma once
// Sound through SDL2_mixer. One-shots at normal pitch play on mixer channels; loops and pitched
// voices are resampled into the output by a post-mix callback, so their pitch and volume can
// change while they play.
#include <memory>

#include "engine/audio/audio.hpp"

namespace engine {

class MixerAudio : public AudioBackend {
 public:
  // Opens the default sound device. Without a usable device (none, or SDL's dummy driver) it
  // logs one line and returns a SilentAudio instead.
  static std::unique_ptr<AudioBackend> openOrSilent();
  ~MixerAudio() override;

  VoiceId play(const AudioClip& clip, const VoiceParams& params) override;
  void update(VoiceId voice, const VoiceParams& params) override;
  void stop(VoiceId voice) override;
  bool isPlaying(VoiceId voice) const override;
  void setMasterVolume(float volume) override;
  void setBusVolume(AudioBus bus, float volume) override;

  struct State;

 private:
  MixerAudio();
  std::unique_ptr<State> state_;
};

}  // namespace engine
