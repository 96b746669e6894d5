/*
 * Runs a storm in game time and checks when its flash object lights up, how many thunder clips are
 * played, and how it reacts to frozen time and to being disabled. makeStorm builds a storm with a
 * fixed dark pause, and watch steps the engine while noting each moment the flash turns on. An
 * audio recorder must exist before watching starts, because thunder is counted from what it has
 * recorded. The last test checks the rain template that carries the same component.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/render/particle_system.hpp"
#include "velmorine/driving/weather/lightning.hpp"
#include "velmorine/driving/weather/weather_fixture.hpp"

using namespace velmorine;
using velmorine::testing::WeatherTest;

namespace {
struct Storm {
  engine::GameObject* object;
  engine::GameObject* flash;
  Lightning* lightning;
};

// Equal lower and upper bounds remove the randomness from the dark pause, so the tests can predict
// the first flash.
Storm makeStorm(float off) {
  Storm s;
  s.flash = engine::GameObject::create("Flash");
  s.flash->setActive(false);
  s.object = engine::GameObject::create("Storm");
  s.object->addComponent<engine::AudioSource>();
  s.lightning = &s.object->addComponent<Lightning>();
  s.lightning->offMin = s.lightning->offMax = off;
  s.lightning->lightning = s.flash;
  s.lightning->Thunder = {engine::AudioClip::load("thunder_1"),
                          engine::AudioClip::load("thunder_2")};
  // Enabling again restarts the sequence with the new bounds.
  s.lightning->setEnabled(false);
  s.lightning->setEnabled(true);
  return s;
}

// Game times at which the flash switched on, and the number of thunder clips played.
std::vector<float> watch(Storm& s, float seconds, engine::AudioRecorder& rec, int* thunders) {
  std::vector<float> ons;
  bool was = s.flash->activeSelf();
  float until = engine::Time::time() + seconds;
  while (engine::Time::time() < until) {
    engine::Engine::instance().runFrame();
    bool now = s.flash->activeSelf();
    // Only the change from dark to lit is noted, so a flash that stays on for several frames gives
    // one entry.
    if (now && !was) ons.push_back(engine::Time::time());
    was = now;
  }
  *thunders = 0;
  for (const std::string& clip : rec.played())
    if (clip.rfind("thunder_", 0) == 0) ++*thunders;
  return ons;
}
}  // namespace

TEST_F(WeatherTest, FlashesAreTheDarkPauseApartAndEachHasThunder) {
  ASSERT_NE(engine::AudioClip::load("thunder_1"), nullptr);
  engine::AudioRecorder rec;
  Storm s = makeStorm(10);
  int thunders = 0;
  auto ons = watch(s, 80, rec, &thunders);
  // With the longest gap of 12.1 s the sixth flash comes at 10 + 5 * 12.1 = 70.5 s, inside the 80
  // s watched.
  ASSERT_GE(ons.size(), 6u);
  EXPECT_NEAR(ons[0], 10, 0.1);
  for (std::size_t i = 1; i < ons.size(); ++i) {
    float gap = ons[i] - ons[i - 1];
    // A gap is the 10 s pause plus the flash sequence, which takes 0.3 to 2.1 s; the extra 0.05
    // allows for frame steps.
    EXPECT_GE(gap, 10.3f - 0.05f);
    EXPECT_LE(gap, 12.1f + 0.05f);
  }
  // Each finished flash played one thunder clip.
  EXPECT_GE(thunders, int(ons.size()) - 1);
  // The last flash may still be under way when watching stops, so its thunder can be missing.
  EXPECT_LE(thunders, int(ons.size()));
}

TEST_F(WeatherTest, FrozenTimeFreezesTheStormAndDisablingStopsIt) {
  engine::AudioRecorder rec;
  Storm s = makeStorm(5);
  engine::Time::setTimeScale(0);
  int thunders = 0;
  // Frames are run directly because game time stands still here.
  engine::Engine::instance().runFrames(47 * 20);
  EXPECT_FALSE(s.flash->activeSelf());
  engine::Time::setTimeScale(1);
  auto ons = watch(s, 5.2f, rec, &thunders);
  EXPECT_EQ(ons.size(), 1u);  // the first flash after the 5 s pause, not before

  s.lightning->setEnabled(false);
  // Disabling may catch the flash while lit, so it is darkened by hand to give watch a dark start.
  s.flash->setActive(false);
  rec.clear();
  ons = watch(s, 30, rec, &thunders);
  EXPECT_TRUE(ons.empty());
  EXPECT_EQ(thunders, 0);
  // Enabled again, it starts over with a full dark pause.
  s.lightning->setEnabled(true);
  ons = watch(s, 4.9f, rec, &thunders);
  EXPECT_TRUE(ons.empty());
  ons = watch(s, 0.3f, rec, &thunders);
  EXPECT_EQ(ons.size(), 1u);
}

TEST_F(WeatherTest, RainTemplateCarriesTheStorm) {
  // The fixture does not register this component, and the template needs it to be known before it
  // is instantiated.
  Lightning::registerType();
  engine::GameObject* rain = engine::Resources::instantiate("Weather/Rain");
  ASSERT_NE(rain, nullptr);
  auto* l = rain->getComponentInChildren<Lightning>();
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->lightning.get(), nullptr);
  EXPECT_EQ(l->lightning->name(), "Flash");
  EXPECT_EQ(l->Thunder.size(), 2u);
  EXPECT_NE(l->gameObject().getComponent<engine::AudioSource>(), nullptr);
  EXPECT_NE(rain->getComponent<engine::ParticleSystem>(), nullptr);
}
