/*
 * Checks texture loading, caching and creation from raw pixels. The fixture points the global
 * assets directory at a temporary folder, where tests write real or fake PNG files and load them
 * by name without the extension. The texture cache is shared by the process, so it is cleared on
 * both sides of a test to keep entries from leaking into the next one.
 */
#include "engine/gui/texture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>

namespace engine {
namespace {

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmorine_texture_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "textures" / "ui");
    previous_ = DataPaths::assetsDir();
    DataPaths::setAssetsDir(dir_);
    Texture::clearCache();
  }
  void TearDown() override {
    Texture::clearCache();
    DataPaths::setAssetsDir(previous_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, previous_;
};

TEST_F(TextureTest, SizeComesFromThePngHeaderAndPixelsDecodeOnDemand) {
  std::vector<std::uint8_t> px(6 * 3 * 4);
  // Each of the 72 bytes holds its own index, so swapped channels or rows would show.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i);
  ASSERT_TRUE(stbi_write_png((dir_ / "textures/ui/dial.png").c_str(), 6, 3, 4, px.data(), 6 * 4));
  const Texture* t = Texture::load("ui/dial");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 6);
  EXPECT_EQ(t->height(), 3);
  EXPECT_EQ(Texture::load("ui/dial"), t);
  EXPECT_EQ(t->pixels(), px);
}

TEST_F(TextureTest, MissingOrNonPngFilesLogOnceAndGiveNull) {
  std::ofstream(dir_ / "textures" / "fake.png") << "GIF89a not a png at all, really";
  LogCapture logs;
  EXPECT_EQ(Texture::load("fake"), nullptr);
  EXPECT_EQ(Texture::load("absent"), nullptr);
  // The repeat gives null again but adds no second log line.
  EXPECT_EQ(Texture::load("absent"), nullptr);
  EXPECT_EQ(Texture::load("../escape"), nullptr);
  EXPECT_EQ(logs.count("Texture not found: absent"), 1);
  EXPECT_EQ(logs.count("Texture not found: fake"), 1);
}

TEST_F(TextureTest, CreatedTexturesKeepTheirAddressWhenReplaced) {
  const Texture* a = Texture::create("gen", 1, 1, {1, 2, 3, 4});
  ASSERT_NE(a, nullptr);
  const Texture* b = Texture::create("gen", 2, 1, {0, 0, 0, 0, 9, 9, 9, 9});
  // Replacing the content keeps the object, so pointers already handed out see the new size and
  // pixels.
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->width(), 2);
  // Byte 4 is the first channel of the second pixel.
  EXPECT_EQ(b->pixels()[4], 9);
  // Created textures are found by name although no file exists for them.
  EXPECT_EQ(Texture::load("gen"), a);
  LogCapture logs;
  // 2 x 2 pixels of four channels need 16 bytes, not 3.
  EXPECT_EQ(Texture::create("bad", 2, 2, {1, 2, 3}), nullptr);
  EXPECT_TRUE(logs.contains("does not match"));
}

}  // namespace
}  // namespace engine
