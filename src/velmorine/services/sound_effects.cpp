/*
 * Plays short sounds through the AudioSource on its own object and keeps a reference to the newest
 * player for instance(). awake() takes over that reference, and registerType() fills the clips
 * from scene data.
 */
#include "velmorine/services/sound_effects.hpp"

#include <string>

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"

namespace velmorine {
namespace {

engine::Ref<SoundEffects>& current() {
  static engine::Ref<SoundEffects> ref;
  return ref;
}

}  // namespace

SoundEffects* SoundEffects::instance() { return current().get(); }

void SoundEffects::awake() {
  if (SoundEffects* previous = current().get(); previous && previous != this)
    engine::log::error("Multiple instances of SoundEffects!");
  current() = this;
  // May be null here; playSound() looks again.
  audioSource = gameObject().getComponent<engine::AudioSource>();
}

void SoundEffects::playSound(const engine::AudioClip* clip) {
  if (!clip) return;
  // A source added after this component (objects built in code) is found on first use.
  if (!audioSource || audioSource->isDestroyed())
    audioSource = gameObject().getComponent<engine::AudioSource>();
  if (!audioSource) {
    // The flag silences only the message. Each call still repeats the lookup, so a source added
    // after the error is used.
    if (!reportedNoSource_)
      engine::log::error("SoundEffects on \"" + gameObject().name() + "\" has no AudioSource");
    reportedNoSource_ = true;
    return;
  }
  audioSource->playOneShot(clip);
}

void SoundEffects::registerType() {
  engine::ComponentRegistry::add<SoundEffects>(
      "SoundEffects", [](SoundEffects& s, engine::FieldReader& f) {
        // Captures the reader by reference, which is fine because it is used only during this
        // call.
        auto clip = [&f](const char* field, const engine::AudioClip*& out) {
          std::string name;
          f.field(field, name);
          // An empty name leaves the clip null, and playSound() ignores a null clip.
          if (!name.empty()) out = engine::AudioClip::load(name);
        };
        clip("checkPointSound", s.checkPointSound);
        clip("deathSound", s.deathSound);
        clip("winSound", s.winSound);
        clip("pauseSound", s.pauseSound);
        clip("buttonClick", s.buttonClick);
        clip("buttonClick2", s.buttonClick2);
        clip("buttonClick3", s.buttonClick3);
      });
}

}  // namespace velmorine
