/*
 * Checks sound from WAV file to voice: clips are loaded by name from an assets directory, a source
 * turns them into one-shots or a loop, and a backend receives the requests. A recorder shows what
 * a source asked for, and a silent backend stands in when sound cannot open. The assets directory
 * and the clip cache are shared by the whole process, so tests that redirect them clear the cache
 * and put the directory back at their end.
 */
#include "engine/audio/audio.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/mixer_audio.hpp"
#include "engine/audio/mixer_library.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

// Writes 16-bit PCM with integers in the machine's own byte order, which matches the format on
// little-endian machines. For 22050 Hz, one channel and 11025 frames the data is 11025 * 1 * 2 =
// 22050 bytes, half a second.
void writeWav(const std::filesystem::path& path, int rate, int channels, int frames) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t data = std::uint32_t(frames * channels * 2);
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVE", 4);
  out.write("LIST", 4);  // an extra chunk before the format, as some editors write
  u32(4);
  out.write("INFO", 4);
  out.write("fmt ", 4);
  u32(16);
  u16(1);
  u16(std::uint16_t(channels));
  u32(std::uint32_t(rate));
  u32(std::uint32_t(rate * channels * 2));
  u16(std::uint16_t(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(data);
  // Counts samples, not frames, so both channels of a stereo file are filled. The cast keeps the
  // low 16 bits: sample 676 is 65572, written as 36.
  for (std::uint32_t i = 0; i < data / 2; ++i) u16(std::uint16_t(i * 97));
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmorine_audio_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "sounds");
    writeWav(dir_ / "sounds" / "checkpoint.wav", 22050, 1, 11025);
    writeWav(dir_ / "sounds" / "engine.wav", 22050, 2, 22050);
    const char broken[] = "RIFF\x10\0\0\0WAVEjunk\x02\0\0\0xy";  // no format, no data
    // The length is given because the text holds zero bytes; one is taken off for the literal's
    // own terminator.
    std::ofstream(dir_ / "sounds" / "broken.wav", std::ios::binary)
        .write(broken, sizeof broken - 1);
    std::ofstream(dir_ / "sounds" / "text.wav") << "hello";
    previous_ = DataPaths::assetsDir();
    DataPaths::setAssetsDir(dir_);
    // Clips are cached by name, and checkpoint and engine are also names of shipped sounds;
    // without this, a clip loaded earlier could answer in place of the test's file.
    AudioClip::clearCache();
    Engine::instance().reset();
  }
  void TearDown() override {
    Engine::instance().reset();
    AudioClip::clearCache();
    DataPaths::setAssetsDir(previous_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, previous_;
};

TEST_F(AudioTest, ClipsLoadByNameWithTheirLength) {
  const AudioClip* c = AudioClip::load("checkpoint");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sampleRate(), 22050);
  EXPECT_EQ(c->channels(), 1);
  EXPECT_FLOAT_EQ(c->length(), 0.5f);
  EXPECT_EQ(AudioClip::load("checkpoint"), c);

  LogCapture logs;
  EXPECT_EQ(AudioClip::load("absent"), nullptr);
  // The second request for the same missing name returns null again but adds no second line to the
  // log.
  EXPECT_EQ(AudioClip::load("absent"), nullptr);
  EXPECT_EQ(AudioClip::load("broken"), nullptr);
  EXPECT_EQ(AudioClip::load("text"), nullptr);
  // The path leads to a file that exists, so the null shows that the name itself is refused.
  EXPECT_EQ(AudioClip::load("../sounds/checkpoint"), nullptr);
  EXPECT_EQ(logs.count("Sound not found: absent"), 1);
  EXPECT_TRUE(logs.contains("broken.wav: no data chunk"));
  EXPECT_TRUE(logs.contains("text.wav: not a RIFF WAVE file"));
}

TEST_F(AudioTest, OneShotsOverlapAndTheLoopFollowsPitchAndVolume) {
  AudioRecorder rec;
  auto& src = GameObject::create("Sounds")->addComponent<AudioSource>();
  const AudioClip* click = AudioClip::load("checkpoint");
  src.playOneShot(click);
  src.playOneShot(click, 0.5f);
  src.playOneShot(nullptr);
  EXPECT_EQ(rec.played(), (std::vector<std::string>{"checkpoint", "checkpoint"}));
  EXPECT_EQ(rec.events()[1].params.volume, 0.5f);
  EXPECT_NE(rec.events()[0].voice, rec.events()[1].voice);

  src.setClip(AudioClip::load("engine"));
  src.setLoop(true);
  src.play();
  EXPECT_TRUE(src.isPlaying());
  src.setPitch(1.8f);
  src.setPitch(1.8f);   // unchanged: no second update
  src.setVolume(2.0f);  // clamped to 1, already 1: no update
  // NaN compares unequal to any pitch, so a plain check for an unchanged value would let it
  // through; the count below shows that it sends no update.
  src.setPitch(std::nanf(""));
  int updates = 0;
  for (const auto& e : rec.events())
    if (e.kind == AudioRecorder::Kind::Update) {
      ++updates;
      EXPECT_EQ(e.clip, "engine");
      EXPECT_FLOAT_EQ(e.params.pitch, 1.8f);
      EXPECT_TRUE(e.params.loop);
    }
  EXPECT_EQ(updates, 1);

  // Disabling the source ends its loop.
  src.setEnabled(false);
  EXPECT_FALSE(src.isPlaying());
  EXPECT_EQ(rec.events().back().kind, AudioRecorder::Kind::Stop);
  EXPECT_EQ(rec.events().back().clip, "engine");
}

// The sound library is not part of the program's start: it is loaded, with every function it is
// asked for, the first time sound opens.
TEST(MixerLibraryTest, IsLoadedOnlyWhenSoundOpens) {
  // RTLD_NOLOAD gives a handle only for a library already in the process, so null means nothing
  // has loaded it yet. This holds only when no earlier test in the same process has opened sound.
  EXPECT_EQ(dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
  std::string why;
  const MixerLibrary* mix = MixerLibrary::get(why);
  ASSERT_NE(mix, nullptr) << why;
  EXPECT_TRUE(why.empty());
  void* loaded = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded) dlclose(loaded);
  EXPECT_EQ(MixerLibrary::get(why), mix);  // once per process
}

TEST_F(AudioTest, WithoutASoundDeviceItFallsBackToSilenceWithOneLine) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  LogCapture logs;
  std::unique_ptr<AudioBackend> backend = MixerAudio::openOrSilent();
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_NE(backend, nullptr);
  EXPECT_NE(dynamic_cast<SilentAudio*>(backend.get()), nullptr);
  EXPECT_EQ(logs.count("sound is off"), 1);
  // The silent backend still takes requests.
  const AudioClip* c = AudioClip::load("engine");
  VoiceId loop = backend->play(*c, {1, 1, true});
  EXPECT_TRUE(backend->isPlaying(loop));
  backend->stop(loop);
  EXPECT_FALSE(backend->isPlaying(loop));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(ShippedSounds, EveryGameClipIsAValidWav) {
  auto previous = DataPaths::assetsDir();
  DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
  AudioClip::clearCache();
  for (const char* name :
       {"checkpoint", "death", "win", "pause", "buttonClick", "buttonClick2", "buttonClick3",
        "engine", "thunder_1", "thunder_2", "thunder_3", "rain", "wind"}) {
    const AudioClip* c = AudioClip::load(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->channels(), 1) << name;
    EXPECT_GT(c->length(), 0.04f) << name;
    EXPECT_LT(c->length(), 4.0f) << name;  // small files
  }
  // Drops the shipped clips, so a later test using the same names loads from its own directory.
  AudioClip::clearCache();
  DataPaths::setAssetsDir(previous);
}

}  // namespace
}  // namespace engine
