// The terrain command run in-process, through the same CLI11 parsing main uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app_context.hpp"
#include "commands/terrain_command.hpp"
#include "velmorine/terrain/terrain_generation.hpp"

namespace fs = std::filesystem;

namespace {

// Each test works in its own directory, named from the process id and the test name, so tests
// running side by side do not overwrite each other's images.
class TerrainCommandTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("velmorine-terrain-cmd-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string file(const std::string& name) const { return (dir / name).string(); }

  // Runs `velmorine terrain ARGS...`; returns stdout.
  static std::string run(std::vector<std::string> args) {
    // CLI11 takes argv[0] as the program name, so the subcommand has to come second and the
    // caller's arguments after it.
    args.insert(args.begin(), {"velmorine", "terrain"});
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so args must not grow or shrink between here
    // and the end of parsing.
    for (std::string& a : args) argv.push_back(a.data());
    CLI::App root;
    velmorine::app::addTerrainCommand(root);
    testing::internal::CaptureStdout();
    try {
      root.parse(static_cast<int>(argv.size()), argv.data());
    } catch (...) {
      // The capture has to end on the error path too: GoogleTest allows one stdout capture at a
      // time, and the next run() would fail on one left open.
      testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }

  // Gives the message of a UsageError, or an empty string when the run succeeds. Other exceptions,
  // such as CLI11's own parse errors, pass through to the test.
  static std::string usageError(std::vector<std::string> args) {
    try {
      run(std::move(args));
    } catch (const velmorine::app::UsageError& e) {
      return e.what();
    }
    return "";
  }

  // A file that cannot be opened reads as an empty string, which is why the PNG test checks the
  // length before it indexes.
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
  // The seed weights each character by its position: 1 * 97 + 2 * 98 = 293.
  EXPECT_EQ(j["seed"], 293);
  EXPECT_EQ(j["size"], 65);
  EXPECT_LT(j["min"].get<float>(), j["max"].get<float>());
  EXPECT_LE(j["max"].get<float>(), 1.0f);
  EXPECT_TRUE(j.contains("trees"));

  // 16-bit greyscale, 65 x 65: bytes 16..23 of the IHDR chunk are width and height, then depth
  // and colour type.
  const std::string png = bytes(file("h.png"));
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // PNG stores both sizes as big-endian 32-bit numbers, so the low byte is the last one, at index
  // 19 for the width and 23 for the height.
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 65);
  EXPECT_EQ(static_cast<unsigned char>(png[23]), 65);
  EXPECT_EQ(png[24], 16);
  EXPECT_EQ(png[25], 0);
  EXPECT_EQ(bytes(file("t.png"))[25], 2);  // the previews are RGB
  EXPECT_EQ(bytes(file("f.png"))[25], 2);
}

TEST_F(TerrainCommandTest, SameSeedSameFileWhateverTheThreadCount) {
  run({"--seed", "dunes", "--size", "129", "--out", file("one.png"), "--threads", "1"});
  run({"--seed", "dunes", "--size", "129", "--out", file("all.png"), "--threads", "0"});
  run({"--seed", "hills", "--size", "129", "--out", file("other.png")});
  EXPECT_EQ(bytes(file("one.png")), bytes(file("all.png")));
  EXPECT_NE(bytes(file("one.png")), bytes(file("other.png")));
}

TEST_F(TerrainCommandTest, BadValuesAreOneLineUsageErrors) {
  // The other tests use 33, 65 and 129, each a power of two plus one. That form is not enough by
  // itself: 17 and 8193 have it and are still refused.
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
  EXPECT_NE(usageError({"--seed", "x", "--size", "33", "--out", dir.string()}).find("directory"),
            std::string::npos);
  EXPECT_NE(usageError({"--seed", "x", "--size", "33", "--out", file("a.png"), "--foliage",
                        file("gone/f.png")})
                .find("--foliage"),
            std::string::npos);
  // Several refused runs named a.png as their output, among them one where only the foliage path
  // was bad, so the paths are checked before the first image is written.
  EXPECT_FALSE(fs::exists(file("a.png")));  // refused before any work
  for (const std::string& m : {usageError({"--seed", "x", "--size", "32"})})
    EXPECT_EQ(m.find('\n'), std::string::npos);
  EXPECT_THROW(run({"--size", "33"}), CLI::ParseError);  // --seed is required
}
