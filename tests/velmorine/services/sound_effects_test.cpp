/*
 * Checks which SoundEffects player is the active one, how it passes clips on to its AudioSource
 * and how scene data fills its clip fields. The recorder lists the names of played clips, so the
 * tests judge sound without listening to it. Players live in the engine's scene and are found
 * through the static instance(), so the engine is reset around each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/services/service_components.hpp"
#include "velmorine/services/sound_effects.hpp"

namespace velmorine {
namespace {

using Names = std::vector<std::string>;

class SoundEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Engine::instance().reset(); }
  // Runs while the fixture's clips still exist, since members are destroyed after TearDown; the
  // players hold plain pointers to them.
  void TearDown() override { engine::Engine::instance().reset(); }

  // The player sounds through the AudioSource on its own object and stays silent without one, so
  // the source is added first.
  static SoundEffects& addPlayer(const char* name) {
    engine::GameObject* object = engine::GameObject::create(name);
    object->addComponent<engine::AudioSource>();
    return object->addComponent<SoundEffects>();
  }

  engine::AudioRecorder recorder;
  engine::AudioClip win{"win", "", 22050, 1, 2205};
  engine::AudioClip check{"check", "", 22050, 1, 2205};
};

TEST_F(SoundEffectsTest, NewestPlayerWinsAndASecondLiveOneIsReported) {
  engine::LogCapture log;
  SoundEffects& first = addPlayer("Sounds");
  EXPECT_EQ(SoundEffects::instance(), &first);
  EXPECT_EQ(log.count("Multiple instances of SoundEffects!"), 0);

  SoundEffects& second = addPlayer("Sounds (next scene)");
  EXPECT_EQ(SoundEffects::instance(), &second);
  // The count runs from the start of the capture, so the same 1 at the end of the test shows that
  // the last player added no report.
  EXPECT_EQ(log.count("Multiple instances of SoundEffects!"), 1);

  // Once the active player has ended with its scene, a new one is no second instance.
  engine::GameObject::destroy(&first.gameObject());
  engine::GameObject::destroy(&second.gameObject());
  // Destroyed objects go when a frame runs, so the active player is checked only after one.
  engine::Engine::instance().runFrame();
  EXPECT_EQ(SoundEffects::instance(), nullptr);
  addPlayer("Sounds");
  EXPECT_EQ(log.count("Multiple instances of SoundEffects!"), 1);
}

TEST_F(SoundEffectsTest, ClipsPlayedInOneFrameOverlap) {
  SoundEffects& player = addPlayer("Sounds");
  player.winSound = &win;
  player.checkPointSound = &check;
  player.playSound(player.checkPointSound);
  player.playSound(player.winSound);
  player.playSound(player.pauseSound);  // not set: ignored
  // Both names are listed in call order: the second clip did not replace the first.
  EXPECT_EQ(recorder.played(), (Names{"check", "win"}));
}

TEST_F(SoundEffectsTest, PlayerWithoutAnAudioSourceReportsOnceAndStaysSilent) {
  auto& player = engine::GameObject::create("Bare")->addComponent<SoundEffects>();
  engine::LogCapture log;
  player.playSound(&win);
  player.playSound(&win);
  EXPECT_TRUE(recorder.played().empty());
  EXPECT_EQ(log.count("has no AudioSource"), 1);
}

// Writes a small silent WAV file, mono with 16-bit samples. The fields go out one by one, so no
// struct padding can slip into the header, and in the machine's byte order, which must be
// little-endian to match the format.
void writeWav(const std::filesystem::path& file) {
  const std::int16_t samples[64] = {};
  const std::uint32_t dataBytes = sizeof samples, rate = 8000, byteRate = rate * 2;
  const std::uint16_t pcm = 1, channels = 1, align = 2, bits = 16;
  // The RIFF size leaves out its own 8-byte chunk header: 64 samples take 128 bytes, so it is 36 +
  // 128 = 164 in a file of 172 bytes.
  const std::uint32_t fmtBytes = 16, riffBytes = 36 + dataBytes;
  std::ofstream out(file, std::ios::binary);
  auto put = [&out](const void* p, std::size_t n) { out.write(static_cast<const char*>(p), n); };
  put("RIFF", 4);
  put(&riffBytes, 4);
  put("WAVE", 4);
  put("fmt ", 4);
  put(&fmtBytes, 4);
  put(&pcm, 2);
  put(&channels, 2);
  put(&rate, 4);
  put(&byteRate, 4);
  put(&align, 2);
  put(&bits, 2);
  put("data", 4);
  put(&dataBytes, 4);
  put(samples, dataBytes);
}

TEST_F(SoundEffectsTest, SceneDataNamesTheClips) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("velmorine_sounds_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir / "sounds");
  writeWav(dir / "sounds" / "win_jingle.wav");
  // The assets folder is a global setting, so the old one is kept and put back at the end.
  const auto previousAssets = engine::DataPaths::assetsDir();
  engine::DataPaths::setAssetsDir(dir);
  // The scene file names its components by type text, so both types must be registered before it
  // is loaded.
  engine::AudioSource::registerType();
  registerServiceComponents();
  {
    // The block closes the stream, so the whole text is on disk before the loader reads it.
    std::ofstream scene(dir / "race.json");
    scene << R"({"objects": [{"name": "Sounds", "components": [
               {"type": "AudioSource"},
               {"type": "SoundEffects", "winSound": "win_jingle"}]}]})";
  }
  engine::LoadReport report = engine::SceneLoader::loadSceneFile(
      dir / "race.json", engine::Engine::instance().activeScene());
  EXPECT_EQ(report.errors, 0);
  SoundEffects* player = SoundEffects::instance();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->winSound, nullptr);
  // A clip the scene data doesn't name stays null and is no load error.
  EXPECT_EQ(player->deathSound, nullptr);
  player->playSound(player->winSound);
  EXPECT_EQ(recorder.played(), (Names{"win_jingle"}));

  engine::DataPaths::setAssetsDir(previousAssets);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmorine
