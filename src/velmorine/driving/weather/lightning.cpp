/*
 * Drives a looping flash and thunder sequence as a coroutine tied to the component's enabled
 * state. Enabling starts the loop with a dark pause, and disabling stops it at whichever wait it
 * has reached. The pause bounds and clips it draws from are filled in by the reader that
 * registerType installs.
 */
#include "velmorine/driving/weather/lightning.hpp"

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"

namespace velmorine {

using engine::Random;

namespace {
// The reference is resolved at each switch, so an unset or vanished flash object is skipped while
// the thunder keeps its rhythm.
void setFlash(engine::Ref<engine::GameObject>& flash, bool on) {
  if (engine::GameObject* o = flash.get()) o->setActive(on);
}
}  // namespace

engine::Coroutine Lightning::lighter() {
  co_await engine::waitForSeconds(Random::range(offMin, offMax));
  while (true) {
    setFlash(lightning, true);
    // The flash is already lit during this wait. With the default tail of 0.05 to 0.1 s it stays
    // on for about 0.3 to 2.1 s in all.
    co_await engine::waitForSeconds(Random::range(0.25f, 2.0f));
    // An empty list gives a silent flash, and the check also keeps the random index within range.
    if (!Thunder.empty()) {
      const engine::AudioClip* clip = Thunder[Random::range(0, static_cast<int>(Thunder.size()))];
      if (auto* source = gameObject().getComponent<engine::AudioSource>())
        source->playOneShot(clip);
      else
        engine::log::warning("Lightning on " + gameObject().name() +
                             " has no AudioSource for its thunder");
    }
    co_await engine::waitForSeconds(Random::range(onMin, onMax));
    setFlash(lightning, false);
    co_await engine::waitForSeconds(Random::range(offMin, offMax));
  }
}

void Lightning::onEnable() { startCoroutine(lighter()); }

void Lightning::onDisable() { stopCoroutines(); }

void Lightning::registerType() {
  engine::ComponentRegistry::add<Lightning>("Lightning", [](Lightning& l, engine::FieldReader& f) {
    f.field("offMin", l.offMin)
        .field("offMax", l.offMax)
        .field("onMin", l.onMin)
        .field("onMax", l.onMax);
    f.field("lightning", l.lightning);
    std::vector<std::string> names;
    f.field("Thunder", names);
    l.Thunder.clear();
    // Names that load no clip are left out, so lighter never draws a null clip.
    for (const std::string& n : names)
      if (const engine::AudioClip* clip = engine::AudioClip::load(n)) l.Thunder.push_back(clip);
    // Equal bounds pass and ask for a fixed pause.
    if (l.offMin > l.offMax || l.onMin > l.onMax)
      f.fail("the pause bounds are reversed (min > max)");
  });
}

}  // namespace velmorine
