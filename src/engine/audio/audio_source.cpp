/*
 * Plays a component's sounds on whichever backend is installed at the time of the call. The main
 * clip has a single voice, held in voice_ (0 for none), which play() replaces, volume and pitch
 * changes update, and disabling or destroying the component stops. One-shots are not tracked, so
 * stop() and later volume changes do not reach them.
 */
#include "engine/audio/audio_source.hpp"

#include <cmath>

#include "engine/core/component_registry.hpp"
#include "engine/platform/log.hpp"

namespace engine {

void AudioSource::playOneShot(const AudioClip* clip, float volumeScale) {
  if (!clip) return;
  VoiceParams p;
  // A scale that is not finite counts as 0, and the product is limited to 1: volume 0.5 with scale
  // 3 gives 1.5 and plays at 1.
  p.volume = clamp01(volume_ * (std::isfinite(volumeScale) ? volumeScale : 0.0f));
  p.pitch = pitch_;
  p.bus = bus;
  Audio::backend().play(*clip, p);
}

void AudioSource::play() {
  // Stopping comes before the clip check, so play() without a clip still ends the earlier sound.
  stop();
  if (!clip_) return;
  voice_ = Audio::backend().play(*clip_, {volume_, pitch_, loop_, bus});
}

void AudioSource::stop() {
  if (voice_) Audio::backend().stop(voice_);
  voice_ = 0;
}

// A main clip that does not loop can end by itself while voice_ keeps its id, so the backend has
// to be asked.
bool AudioSource::isPlaying() const { return voice_ && Audio::backend().isPlaying(voice_); }

void AudioSource::setVolume(float volume) {
  float v = std::isfinite(volume) ? clamp01(volume) : volume_;
  // A value that is not finite was replaced by the current one, so it also ends here without an
  // update to the backend.
  if (v == volume_) return;
  volume_ = v;
  pushParams();
}

void AudioSource::setPitch(float pitch) {
  // The mixer cannot play backwards or stand still; keep a small positive floor.
  float p = std::isfinite(pitch) ? clampf(pitch, 0.05f, 4.0f) : pitch_;
  if (p == pitch_) return;
  pitch_ = p;
  pushParams();
}

void AudioSource::pushParams() {
  if (voice_) Audio::backend().update(voice_, {volume_, pitch_, loop_, bus});
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

void AudioSource::registerType() {
  ComponentRegistry::add<AudioSource>("AudioSource", [](AudioSource& s, FieldReader& f) {
    std::string clip;
    // Volume and pitch go through locals so that scene values pass the setters' limits.
    float volume = s.volume_, pitch = s.pitch_;
    f.field("clip", clip).field("loop", s.loop_).field("volume", volume).field("pitch", pitch);
    f.field("playOnAwake", s.playOnAwake);
    std::string bus = "effects";
    f.field("bus", bus);
    if (bus == "music")
      s.bus = AudioBus::Music;
    else if (bus != "effects")
      log::warning("AudioSource: bus \"" + bus +
                   "\" is neither \"effects\" nor \"music\"; using effects");
    // An empty name leaves the clip as it was; a failed load sets it to null, and play() then
    // starts nothing.
    if (!clip.empty()) s.clip_ = AudioClip::load(clip);
    s.setVolume(volume);
    s.setPitch(pitch);
  });
}

}  // namespace engine
