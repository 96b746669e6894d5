#pragma once
// A headless engine with a fresh game manager and catalogue, the weather components registered,
// and a helper that makes a level current.
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/render/render_components.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine::testing {

class WeatherTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    restartCatalogue();
    engine::AudioSource::registerType();
    engine::registerRenderComponents();
  }
  void TearDown() override {
    restartCatalogue();
    EngineTest::TearDown();
  }
  static void play(const std::string& scene, const std::string& gameType = "lap",
                   GameManager::GameType type = GameManager::GameType::NONE) {
    GameManager& gm = GameManager::instance();
    gm.gameType = type;
    gm.currentLevel = Level(0, "1 - Test", gameType, scene);
  }
};

}  // namespace velmorine::testing
