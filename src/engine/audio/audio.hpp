#pragma once
// The sound output, behind a backend chosen at start-up: the SDL2_mixer device (MixerAudio), a
// silent one, or a recorder (tests, headless runs). Sources ask for voices: a one-shot plays a clip
// once and may overlap any number of others; a loop plays until stopped, with its volume and pitch
// changeable while it plays. Every voice belongs to a bus (effects or music); what is heard is the
// voice's volume times its bus's volume times the master volume, and a change of a bus or the
// master volume applies at once to the voices already playing.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace engine {

using VoiceId = int;  // 0 = no voice

enum class AudioBus { Effects = 0, Music = 1 };
constexpr int kAudioBusCount = 2;

struct VoiceParams {
  float volume = 1;  // 0..1
  float pitch = 1;   // playback speed factor, > 0
  bool loop = false;
  AudioBus bus = AudioBus::Effects;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts a voice; gives 0 when it could not start (nothing to free then).
  virtual VoiceId play(const AudioClip& clip, const VoiceParams& params) = 0;
  virtual void update(VoiceId voice, const VoiceParams& params) = 0;
  virtual void stop(VoiceId voice) = 0;
  virtual bool isPlaying(VoiceId voice) const = 0;
  // Overall volume 0..1.
  virtual void setMasterVolume(float volume) = 0;
  // Volume 0..1 of every voice of the bus.
  virtual void setBusVolume(AudioBus bus, float volume) = 0;
};

class Audio {
 public:
  // The installed backend; a silent one when none was installed.
  static AudioBackend& backend();
  // Null restores the silent backend. The master and bus volumes carry over to the new backend.
  static void setBackend(AudioBackend* backend);
  // 0..1 (out of range is clamped, not-a-number ignored); kept for the whole run.
  static void setMasterVolume(float volume);
  static float masterVolume();
  static void setBusVolume(AudioBus bus, float volume);
  static float busVolume(AudioBus bus);
};

// Accepts everything and plays nothing. One-shots report as finished at once, loops as playing
// until stopped.
class SilentAudio : public AudioBackend {
 public:
  VoiceId play(const AudioClip& clip, const VoiceParams& params) override;
  void update(VoiceId, const VoiceParams&) override {}
  void stop(VoiceId voice) override;
  bool isPlaying(VoiceId voice) const override;
  void setMasterVolume(float) override {}
  void setBusVolume(AudioBus, float) override {}

 private:
  std::vector<VoiceId> loops_;
  VoiceId next_ = 1;
};

// Records every request, for tests and headless runs; installed while it lives.
class AudioRecorder : public SilentAudio {
 public:
  enum class Kind { Play, Update, Stop };
  struct Event {
    Kind kind;
    VoiceId voice;
    std::string clip;  // empty for Update/Stop of an unknown voice
    VoiceParams params;
  };

  AudioRecorder();
  ~AudioRecorder() override;
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  VoiceId play(const AudioClip& clip, const VoiceParams& params) override;
  void update(VoiceId voice, const VoiceParams& params) override;
  void stop(VoiceId voice) override;

  void setMasterVolume(float volume) override { master_ = volume; }
  void setBusVolume(AudioBus bus, float volume) override { bus_[int(bus)] = volume; }
  // The volumes as last set on this backend.
  float master() const { return master_; }
  float bus(AudioBus bus) const { return bus_[int(bus)]; }

  const std::vector<Event>& events() const { return events_; }
  // Names of the clips started, in order (one-shots and loops).
  std::vector<std::string> played() const;
  void clear() { events_.clear(); }

 private:
  std::string clipOf(VoiceId voice) const;
  std::vector<Event> events_;
  AudioBackend* previous_ = nullptr;
  float master_ = 1;
  float bus_[kAudioBusCount] = {1, 1};
};

}  // namespace engine
