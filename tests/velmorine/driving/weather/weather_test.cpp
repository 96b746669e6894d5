/*
 * Checks which weather effects and sounds a scene places under the camera rig, how they are posed,
 * and when there are none. play() sets the level and game type and seedFor() fixes the next roll,
 * so both must run before setupWeather(). The outcome is read from the rig's children, the log and
 * the recorded sounds. One test calls placeWeather() directly to look at a single effect's pose.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/driving/players/race_weather.hpp"
#include "velmorine/driving/weather/weather.hpp"
#include "velmorine/driving/weather/weather_fixture.hpp"

using namespace velmorine;
using velmorine::testing::WeatherTest;

namespace {
// Seeds the random source so that the next weather roll is `wet` (>= 20) or dry.
void seedFor(bool wet) {
  // Tries seeds from 1 upwards until the first roll falls on the wanted side of 20, with 20 itself
  // counting as wet. The trial uses up that roll, so the seed is set again. Nothing else may draw
  // a number before setupWeather() does.
  for (std::uint64_t s = 1;; ++s) {
    engine::Random::seed(s);
    int roll = engine::Random::range(1, 100);
    if ((roll >= 20) == wet) {
      engine::Random::seed(s);
      return;
    }
  }
}
}  // namespace

TEST_F(WeatherTest, EachSceneGetsItsOwnEffectsAndAmbienceUnderTheCameraRig) {
  registerWeather();
  struct Case {
    const char* scene;
    std::vector<std::string> names;
    std::vector<std::string> loops;  // the ambience heard while the weather lasts
  };
  for (const Case& c : {Case{"winter", {"Snow(Clone)", "SnowWind(Clone)"}, {"wind"}},
                        Case{"mountains", {"Rain(Clone)"}, {"rain"}}, Case{"desert", {}, {}},
                        Case{"city", {}, {}}}) {
    SCOPED_TRACE(c.scene);
    engine::AudioRecorder sound;
    engine::GameObject* rig = engine::GameObject::create("CameraRig");
    rig->transform().setPosition({10, 2, -5});
    rig->transform().setEulerAngles({0, 90, 0});
    play(c.scene);
    // The roll is wet for desert and city too, so their empty lists come from the scene and not
    // from a dry roll.
    seedFor(true);
    engine::LogCapture logs;
    auto placed = setupWeather(rig->transform());
    EXPECT_TRUE(logs.contains(std::string("weather for ") + c.scene));
    // Fatal on failure, because the loop below indexes the children by the expected count.
    ASSERT_EQ(rig->transform().childCount(), static_cast<int>(c.names.size()));
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(rig->transform().child(int(i))->gameObject().name(), c.names[i]);
    frames(1);
    EXPECT_EQ(sound.played(), c.loops);
    for (const auto& e : sound.events()) {
      EXPECT_TRUE(e.params.loop) << e.clip;
      EXPECT_EQ(e.params.bus, engine::AudioBus::Effects) << e.clip;
    }
    engine::GameObject::destroy(rig);
    frames(1);  // the weather ends with its loops
    int stops = 0;
    for (const auto& e : sound.events()) stops += e.kind == engine::AudioRecorder::Kind::Stop;
    EXPECT_EQ(stops, static_cast<int>(c.loops.size()));
  }
}

TEST_F(WeatherTest, AuthoredPoseBecomesTheOffsetFromTheCamera) {
  engine::GameObject* rig = engine::GameObject::create("CameraRig");
  rig->transform().setPosition({100, 0, 0});
  rig->transform().setEulerAngles({0, 90, 0});
  engine::GameObject* snow = placeWeather("Weather/Snow", rig->transform());
  ASSERT_NE(snow, nullptr);
  // Snow.json is authored at (0, 9, 8).
  engine::Vec3 local = snow->transform().localPosition();
  EXPECT_NEAR(local.y, 9, 1e-4);
  EXPECT_NEAR(local.z, 8, 1e-4);
  engine::Vec3 world = snow->transform().position();
  // A quarter turn about y carries the offset's z of 8 onto world x, giving 100 + 8 = 108, while
  // the height of 9 is unaffected.
  EXPECT_NEAR(world.x, 108, 1e-3);  // the rig's forward is +x
  EXPECT_NEAR(world.y, 9, 1e-3);
  // It turns with the camera.
  rig->transform().setEulerAngles({0, 0, 0});
  EXPECT_NEAR(snow->transform().position().z, 8, 1e-3);
}

TEST_F(WeatherTest, OnlineRacesAndDryRollsGetNoWeather) {
  engine::GameObject* rig = engine::GameObject::create("CameraRig");
  play("winter", "online", GameManager::GameType::ONLINE);
  // A wet roll leaves the online game type as the only reason for getting nothing. The next play()
  // goes back to the default type, so there the dry roll is the only reason.
  seedFor(true);
  EXPECT_TRUE(setupWeather(rig->transform()).empty());
  play("winter");
  seedFor(false);
  EXPECT_TRUE(setupWeather(rig->transform()).empty());
  EXPECT_EQ(rig->transform().childCount(), 0);
}

TEST_F(WeatherTest, AboutFourFifthsOfRacesGetWeather) {
  engine::GameObject* rig = engine::GameObject::create("CameraRig");
  play("city");  // logs the roll without placing anything
  engine::Random::seed(77);
  engine::LogCapture logs;
  const int races = 4000;
  for (int i = 0; i < races; ++i) setupWeather(rig->transform());
  double share = double(logs.count("weather for city")) / races;
  // The expected share counts 80 wet values, 20 to 99, among the 99 from 1 to 99. The fixed seed
  // makes the measured share repeatable.
  EXPECT_NEAR(share, 80.0 / 99.0, 0.02);
}
