#pragma once
// A clean engine for each test: headless, virtual clock, empty scenes, fresh preferences and
// analytics capture.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/platform/random.hpp"

namespace testing_support {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine& e = engine::Engine::instance();
    e.reset();
    e.setHeadless(true);
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    engine::Analytics::clearCaptured();
    engine::Random::seed(1);
  }
  void TearDown() override { engine::Engine::instance().reset(); }

  static void frames(int n) { engine::Engine::instance().runFrames(n); }
  // Runs frames until at least `seconds` of game time have passed.
  static void runFor(float seconds) {
    float until = engine::Time::time() + seconds;
    engine::Engine::instance().runUntil([&] { return engine::Time::time() >= until; }, 1000000);
  }
};

}  // namespace testing_support
