/*
 * Images are written with the engine's PNG writer and checked from outside: the grey one is read
 * back through libpng and compared pixel by pixel, while failed writes must return false and leave
 * no file. The writer reports problems through a string passed in by the caller.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>

#include "engine/terrain/png_writer.hpp"

namespace fs = std::filesystem;

namespace {

// The process id keeps test runs that share the temp directory from overwriting each other's
// files.
fs::path tempFile(const std::string& name) {
  return fs::temp_directory_path() / ("velmorine-png-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace

TEST(PngWriter, WritesSixteenBitGreyThatReadsBack) {
  const fs::path file = tempFile("grey.png");
  // The values expose swapped bytes: 4660 is 0x1234 and would read back as 13330 (0x3412).
  const std::vector<std::uint16_t> pixels = {0, 1, 256, 65535, 4660, 43981};
  std::string error;
  ASSERT_TRUE(engine::writePngGrey16(file, 3, 2, pixels, error)) << error;

  std::FILE* fp = std::fopen(file.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, fp);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  EXPECT_EQ(png_get_image_width(png, info), 3u);
  EXPECT_EQ(png_get_image_height(png, info), 2u);
  EXPECT_EQ(png_get_bit_depth(png, info), 16);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_GRAY);
  // The rows belong to libpng's structures, so the pixels are copied out before those are
  // destroyed.
  png_bytepp rows = png_get_rows(png, info);
  std::vector<std::uint16_t> back;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)  // big-endian samples in the file
      back.push_back(static_cast<std::uint16_t>(rows[y][2 * x] << 8 | rows[y][2 * x + 1]));
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  EXPECT_EQ(back, pixels);
  fs::remove(file);
}

TEST(PngWriter, ReportsUnwritablePathsAndLeavesNothingBehind) {
  const fs::path file = tempFile("no-such-dir") / "out.png";
  std::string error;
  EXPECT_FALSE(engine::writePngRgb8(file, 1, 1, {1, 2, 3}, error));
  EXPECT_NE(error.find("out.png"), std::string::npos);
  // A 2 x 2 RGB image needs 12 bytes, so 3 must be refused before a file appears.
  EXPECT_FALSE(engine::writePngRgb8(tempFile("short.png"), 2, 2, {1, 2, 3}, error));
  EXPECT_FALSE(fs::exists(tempFile("short.png")));
}
