#pragma once
// Gives each test the state of a fresh program start: an empty in-memory preference store and a
// reset engine, which drops what the catalogue keeps for the run.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"

namespace velmorine::testing {

// Forgets everything held in memory, as a new process would; the installed store is kept.
inline void restartCatalogue() { engine::Engine::instance().reset(); }

class FreshCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    engine::Analytics::clearCaptured();
    restartCatalogue();
  }
  void TearDown() override { restartCatalogue(); }
};

}  // namespace velmorine::testing
