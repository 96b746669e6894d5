#pragma once
// A fresh program for race-display tests: a headless engine, empty preferences, rebuilt
// catalogue and race singletons, the settings as at program start, and a scene sound
// player whose button click ("click") lands in a recorder.
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/driving/input/input_manager.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/native_controller.hpp"
#include "velmorine/services/sound_effects.hpp"

namespace velmorine::testing {

// A new child object of `parent`.
inline engine::GameObject* child(engine::GameObject* parent, const std::string& name,
                                 bool active = true) {
  engine::GameObject* o = engine::GameObject::create(name);
  o->transform().setParent(&parent->transform(), false);
  o->setActive(active);
  return o;
}

class RaceUiTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    restartCatalogue();
    engine::GameObject* sounds = engine::GameObject::create("SoundEffects");
    sounds->addComponent<engine::AudioSource>();
    sounds->addComponent<SoundEffects>().buttonClick = &clickClip;
  }
  void TearDown() override {
    EngineTest::TearDown();
    restartCatalogue();
  }

  static GameManager& game() { return GameManager::instance(); }

  // The scene's input sampler, switched off so that what a test writes into it stays as written.
  static InputManager& heldSampler() {
    if (InputManager* existing = InputManager::inScene()) return *existing;
    auto& sampler = engine::GameObject::create("InputManager")->addComponent<InputManager>();
    sampler.setEnabled(false);
    return sampler;
  }

  static std::vector<std::string> eventsWithPrefix(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : engine::Analytics::captured())
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  engine::AudioRecorder sounds;
  engine::AudioClip clickClip{"click", "", 22050, 1, 2205};
};

}  // namespace velmorine::testing
