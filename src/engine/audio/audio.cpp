/*
 * Routes the program's sound requests to one installed backend and keeps the master and bus
 * volumes here, outside any backend, so they outlive a change of backend. The setters clamp and
 * store a volume, then forward it. Without an installed backend, calls reach a shared SilentAudio,
 * which hands out voice ids but remembers only loops. AudioRecorder builds on that, logs the
 * requests, and is the installed backend from its construction until it is destroyed or replaced.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Not owned: whoever installs a backend must keep it alive until it is replaced.
AudioBackend* g_backend = nullptr;
float g_master = 1;
float g_bus[kAudioBusCount] = {1, 1};

void pushVolumes(AudioBackend& backend) {
  backend.setMasterVolume(g_master);
  for (int b = 0; b < kAudioBusCount; ++b) backend.setBusVolume(static_cast<AudioBus>(b), g_bus[b]);
}
}  // namespace

AudioBackend& Audio::backend() {
  static SilentAudio silent;
  return g_backend ? *g_backend : silent;
}

void Audio::setBackend(AudioBackend* backend) {
  g_backend = backend;
  pushVolumes(Audio::backend());
}

void Audio::setMasterVolume(float volume) {
  // Clamping would let not-a-number through, since its comparisons are all false.
  if (std::isnan(volume)) return;
  g_master = std::clamp(volume, 0.0f, 1.0f);
  backend().setMasterVolume(g_master);
}

float Audio::masterVolume() { return g_master; }

void Audio::setBusVolume(AudioBus bus, float volume) {
  if (std::isnan(volume)) return;
  const int b = static_cast<int>(bus);
  g_bus[b] = std::clamp(volume, 0.0f, 1.0f);
  backend().setBusVolume(bus, g_bus[b]);
}

float Audio::busVolume(AudioBus bus) { return g_bus[static_cast<int>(bus)]; }

VoiceId SilentAudio::play(const AudioClip&, const VoiceParams& params) {
  VoiceId id = next_++;
  if (params.loop) loops_.push_back(id);
  return id;
}

void SilentAudio::stop(VoiceId voice) { std::erase(loops_, voice); }

bool SilentAudio::isPlaying(VoiceId voice) const {
  return std::find(loops_.begin(), loops_.end(), voice) != loops_.end();
}

// The previous backend is noted before this one takes its place; installing also sends the stored
// volumes to master_ and bus_, which are initialised by then.
AudioRecorder::AudioRecorder() : previous_(&Audio::backend()) { Audio::setBackend(this); }

AudioRecorder::~AudioRecorder() {
  // If another backend was installed later, it is left in place.
  if (&Audio::backend() == this) Audio::setBackend(previous_ == this ? nullptr : previous_);
}

// Searches the recorded Play events, so after clear() a voice started earlier has no name.
std::string AudioRecorder::clipOf(VoiceId voice) const {
  for (const auto& e : events_)
    if (e.kind == Kind::Play && e.voice == voice) return e.clip;
  return {};
}

VoiceId AudioRecorder::play(const AudioClip& clip, const VoiceParams& params) {
  VoiceId id = SilentAudio::play(clip, params);
  events_.push_back({Kind::Play, id, clip.name(), params});
  return id;
}

void AudioRecorder::update(VoiceId voice, const VoiceParams& params) {
  events_.push_back({Kind::Update, voice, clipOf(voice), params});
}

void AudioRecorder::stop(VoiceId voice) {
  SilentAudio::stop(voice);
  events_.push_back({Kind::Stop, voice, clipOf(voice), {}});
}

std::vector<std::string> AudioRecorder::played() const {
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.kind == Kind::Play) out.push_back(e.clip);
  return out;
}

}  // namespace engine
