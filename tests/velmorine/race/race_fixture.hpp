#pragma once
// A fresh program state for race-rule tests: empty preference store, rebuilt singletons, a reset
// engine clock, cleared analytics, a rating presenter that counts its calls and a scene sound
// player whose clips ("win", "death", "check") land in a recorder.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/rate_us_util.hpp"
#include "velmorine/services/sound_effects.hpp"

namespace velmorine::testing {

class RaceFixture : public FreshCatalogue {
 protected:
  void SetUp() override {
    FreshCatalogue::SetUp();
    engine::Engine::instance().reset();
    ratingPrompts = 0;
    RateUsUtil::setPresenter([this] { ++ratingPrompts; });
    engine::GameObject* sounds = engine::GameObject::create("SoundEffects");
    sounds->addComponent<engine::AudioSource>();
    auto& player = sounds->addComponent<SoundEffects>();
    player.winSound = &winClip;
    player.deathSound = &deathClip;
    player.checkPointSound = &checkClip;
  }
  void TearDown() override {
    RateUsUtil::setPresenter({});
    engine::Engine::instance().reset();
    FreshCatalogue::TearDown();
  }

  GameManager& game() { return GameManager::instance(); }

  // Starts the mission at `index` of `car`'s group the way the menu does.
  void startMission(std::string_view car, int index) {
    Registry::setSelectedVehicle(car);
    Levels::instance().setGroup(car);
    game().gameType = GameManager::GameType::NONE;
    game().setCurrentLevel(index);
    ASSERT_TRUE(game().currentLevel.has_value());
    game().awakeGame();
  }

  // Runs headless frames until `seconds` of game time have passed since now.
  void advanceGameTime(double seconds) {
    const double end = engine::Time::time() + seconds;
    engine::Engine::instance().runUntil([end] { return engine::Time::time() >= end - 1e-4; },
                                        1000000);
  }

  int ratingPrompts = 0;
  engine::AudioRecorder sounds;
  engine::AudioClip winClip{"win", "", 22050, 1, 2205};
  engine::AudioClip deathClip{"death", "", 22050, 1, 2205};
  engine::AudioClip checkClip{"check", "", 22050, 1, 2205};
};

}  // namespace velmorine::testing
