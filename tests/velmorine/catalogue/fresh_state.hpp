#pragma once
// Gives each test the state of a fresh program start: an empty in-memory preference store and
// rebuilt catalogue singletons and caches.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/analytics.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"

namespace velmorine::testing {

// Forgets everything held in memory, as a new process would; the installed store is kept.
inline void restartCatalogue() {
  Levels::resetForTests();
  PlayerModel::resetForTests();
  Registry::resetForTests();
}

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
