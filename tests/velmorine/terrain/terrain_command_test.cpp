// The terrain command run in-process, through the same CLI11 parsing main uses.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <span>

#include "app_context.hpp"
#include "commands/terrain_command.hpp"
#include "velmorine/terrain/terrain_bake.hpp"
#include "velmorine/terrain/terrain_generation.hpp"

namespace fs = std::filesystem;

namespace {

class TerrainCommandTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // Process id and test name together keep tests that run side by side out of each other's
    // directories.
    dir = fs::temp_directory_path() /
          ("velmorine-terrain-cmd-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string file(const std::string& name) const { return (dir / name).string(); }

  // Runs `velmorine terrain ARGS...`; returns stdout.
  static std::string run(std::vector<std::string> args) {
    // The program name and subcommand go in front, as they would stand on a real command line.
    args.insert(args.begin(), {"velmorine", "terrain"});
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away until parsing
    // is done.
    for (std::string& a : args) argv.push_back(a.data());
    CLI::App root;
    velmorine::app::addTerrainCommand(root);
    testing::internal::CaptureStdout();
    try {
      root.parse(static_cast<int>(argv.size()), argv.data());
    } catch (...) {
      // A capture has to be ended on this path too, since GoogleTest allows one stdout capture at
      // a time and the next run() would fail. The text is dropped and the exception passed on to
      // the caller.
      testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }

  // Gives the message of a usage error, or an empty string when the command succeeded. Searching
  // the empty string finds nothing, so the checks below fail if a bad value is accepted. Parse
  // errors of CLI11 itself are not caught here.
  static std::string usageError(std::vector<std::string> args) {
    try {
      run(std::move(args));
    } catch (const velmorine::app::UsageError& e) {
      return e.what();
    }
    return "";
  }

  // The samples of a 16-bit greyscale PNG, row by row; empty when libpng cannot read it.
  static std::vector<std::uint16_t> greySamples(const std::string& path) {
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint16_t> samples;
    // libpng reports errors by jumping back to this point with a nonzero value, which leads to the
    // else branch. The samples are declared before it so that both branches can reach them, and
    // both go on to the clean-up below.
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, fp);
      png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
      png_bytepp rows = png_get_rows(png, info);
      // PNG stores 16-bit samples high byte first, so the bytes 0x12 0x34 become 0x1234. The rows
      // belong to the png structure and must be copied out before it is destroyed.
      for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        for (png_uint_32 x = 0; x < png_get_image_width(png, info); ++x)
          samples.push_back(std::uint16_t(rows[y][2 * x] << 8 | rows[y][2 * x + 1]));
    } else {
      samples.clear();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return samples;
  }

  // A file that cannot be opened reads as an empty string.
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

}  // namespace

TEST_F(TerrainCommandTest, WritesTheHeightmapAndPreviewsAndPrintsTheSeedAndRange) {
  const std::string out = run({"--seed", "ab", "--size", "65", "--out", file("h.png"), "--texture",
                               file("t.png"), "--foliage", file("f.png"), "--json"});
  const nlohmann::json j = nlohmann::json::parse(out);
  EXPECT_EQ(j["seed"], 293);
  EXPECT_EQ(j["size"], 65);
  EXPECT_LT(j["min"].get<float>(), j["max"].get<float>());
  EXPECT_LE(j["max"].get<float>(), 1.0f);
  EXPECT_TRUE(j.contains("trees"));

  // 16-bit greyscale, 65 x 65: bytes 16..23 of the IHDR chunk are width and height, then depth
  // and colour type.
  const std::string png = bytes(file("h.png"));
  // The checks below index up to byte 25, so a shorter file has to stop the test here.
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height are four bytes each, highest first, so a value as small as 65 sits entirely
  // in the last byte: 19 for the width, 23 for the height.
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 65);
  EXPECT_EQ(static_cast<unsigned char>(png[23]), 65);
  EXPECT_EQ(png[24], 16);
  EXPECT_EQ(png[25], 0);
  EXPECT_EQ(bytes(file("t.png"))[25], 2);  // the previews are RGB
  EXPECT_EQ(bytes(file("f.png"))[25], 2);
}

// Each sample is the height clamped to [0, 1] and rounded to the nearest of 65536 steps; the
// border's water reads 0.
TEST_F(TerrainCommandTest, TheHeightmapHoldsEachHeightRoundedToSixteenBits) {
  run({"--seed", "hills", "--size", "129", "--out", file("h.png"), "--threads", "3"});
  velmorine::TerrainBakeSettings settings;
  settings.seedText = "hills";
  settings.resolution = 129;
  // Has to equal the size the command uses, or the two terrains would differ.
  settings.size = {2000, 600, 2000};  // the command's world
  const std::optional<engine::Terrain> terrain = velmorine::bakeTerrain(settings);
  ASSERT_TRUE(terrain);
  const std::span<const float> heights = terrain->heights().cells();
  const std::vector<std::uint16_t> samples = greySamples(file("h.png"));
  ASSERT_EQ(samples.size(), heights.size());
  int zeros = 0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    // Heights below 0 give 0 and heights above 1 give 65535. A height of 0.5 gives 32767.5, which
    // lround takes up to 32768.
    const auto expected = std::uint16_t(std::lround(std::clamp(heights[i], 0.0f, 1.0f) * 65535.0f));
    ASSERT_EQ(samples[i], expected) << "sample " << i << ", height " << heights[i];
    zeros += samples[i] == 0;
  }
  // Some samples must be 0 and some not, so a blank picture cannot pass.
  EXPECT_GT(zeros, 0);
  EXPECT_LT(zeros, int(samples.size()));
}

TEST_F(TerrainCommandTest, SameSeedSameFileWhateverTheThreadCount) {
  // 513 samples a side fill nine strips of the encoder.
  run({"--seed", "dunes", "--size", "513", "--out", file("one.png"), "--threads", "1"});
  // Whole files are compared, so the encoder's output must not depend on the thread count either.
  run({"--seed", "dunes", "--size", "513", "--out", file("all.png"), "--threads", "0"});
  run({"--seed", "hills", "--size", "129", "--out", file("other.png")});
  EXPECT_EQ(bytes(file("one.png")), bytes(file("all.png")));
  // Guards the comparison above, which two unreadable files would also pass as equal empty
  // strings.
  EXPECT_NE(bytes(file("one.png")), bytes(file("other.png")));
}

TEST_F(TerrainCommandTest, BadValuesAreOneLineUsageErrors) {
  // Accepted sizes are a power of two plus one within limits. 32 and 34 miss that form, while 17
  // (16 + 1) and 8193 (8192 + 1) have it but are too small and too large.
  for (const char* size : {"32", "34", "17", "4099", "8193", "0", "-5"})
    EXPECT_NE(usageError({"--seed", "x", "--size", size, "--out", file("a.png")}).find("--size"),
              std::string::npos)
        << size;
  EXPECT_NE(
      usageError({"--seed", "x", "--threads", "-1", "--out", file("a.png")}).find("--threads"),
      std::string::npos);
  EXPECT_NE(usageError({"--seed", "x", "--size", "33", "--out", file("no/such/a.png")})
                .find("no such directory"),
            std::string::npos);
  // Here the output path is a directory that exists, not a file.
  EXPECT_NE(usageError({"--seed", "x", "--size", "33", "--out", dir.string()}).find("directory"),
            std::string::npos);
  // The heightmap path is fine, yet the bad preview path must stop the whole command.
  EXPECT_NE(usageError({"--seed", "x", "--size", "33", "--out", file("a.png"), "--foliage",
                        file("gone/f.png")})
                .find("--foliage"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(file("a.png")));  // refused before any work
  for (const std::string& m : {usageError({"--seed", "x", "--size", "32"})})
    EXPECT_EQ(m.find('\n'), std::string::npos);
  // CLI11 itself rejects the missing option, so this is a ParseError and run() is called directly.
  EXPECT_THROW(run({"--size", "33"}), CLI::ParseError);  // --seed is required
}
