// The replays folder: the best run of a mission is kept and only replaced by a better one, the
// recent runs are pruned, and a writer killed at any moment leaves the old best run whole.
#include "velmorine/driving/replay/best_runs.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/platform/data_paths.hpp"
#include "velmorine/driving/replay/content_version.hpp"

namespace velmorine {
namespace {

class BestRunsTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    dir = std::filesystem::temp_directory_path() /
          ("velmorine-best-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::DataPaths::setDataDir(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A run of Saleen's first mission (checkpoints against a 70 s count-down) or its fourth (a race
  // to the finish, timed upwards).
  static Replay run(int level, const char* result, int stars, float timerTime, double seconds) {
    Replay r;
    r.header.contentVersion = contentVersion();
    r.header.car = "Saleen";
    r.header.level = level;
    r.header.random.words = {1, 2, 3, 4};
    r.header.result = result;
    r.header.stars = stars;
    r.header.timerTime = timerTime;
    r.header.raceSeconds = seconds;
    r.frames.resize(10);
    return r;
  }
  static std::string bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(BestRunsTest, BetterRunsWinThenHaveMoreStarsThenTheBetterTime) {
  struct Case {
    const char* name;
    Replay a, b;
    bool better;
  };
  const Case cases[] = {
      {"a win beats a loss", run(0, "win", 1, 2, 60), run(0, "loss", 0, 30, 20), true},
      {"a loss beats nothing", run(0, "loss", 0, 9, 60), run(0, "loss", 0, 30, 20), false},
      {"more stars", run(0, "win", 3, 10, 60), run(0, "win", 2, 40, 20), true},
      {"count-down: more time left", run(0, "win", 3, 41, 60), run(0, "win", 3, 40, 20), true},
      {"count-down: less time left", run(0, "win", 3, 39, 20), run(0, "win", 3, 40, 60), false},
      {"count-up: less time taken", run(3, "win", 3, 99, 98), run(3, "win", 3, 99, 99), true},
      {"count-up: more time taken", run(3, "win", 3, 99, 100), run(3, "win", 3, 99, 99), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BestRuns::better(c.a.header, c.b.header), c.better) << c.name;
}

TEST_F(BestRunsTest, OnlyABetterRunReplacesTheBestAndRecentRunsArePruned) {
  std::string error;
  ASSERT_TRUE(BestRuns::save(run(0, "win", 2, 20, 50), error)) << error;
  ASSERT_TRUE(BestRuns::save(run(0, "win", 2, 10, 60), error)) << error;
  ASSERT_TRUE(BestRuns::best("Saleen", 0));
  EXPECT_EQ(BestRuns::best("Saleen", 0)->header.timerTime, 20);
  ASSERT_TRUE(BestRuns::save(run(0, "win", 3, 5, 65), error)) << error;
  EXPECT_EQ(BestRuns::best("Saleen", 0)->header.stars, 3);
  EXPECT_FALSE(BestRuns::best("Saleen", 1));

  for (int i = 0; i < BestRuns::kRecentKept + 5; ++i)
    ASSERT_TRUE(BestRuns::save(run(1, "loss", 0, 0, i), error)) << error;
  int recent = 0;
  for (const auto& entry : std::filesystem::directory_iterator(BestRuns::folder() / "recent")) {
    (void)entry;
    ++recent;
  }
  EXPECT_EQ(recent, BestRuns::kRecentKept);
  // Nothing else is kept for a run that never won, and a best file of other content is ignored.
  Replay foreign = run(2, "win", 3, 50, 10);
  foreign.header.contentVersion ^= 1;
  ASSERT_TRUE(BestRuns::save(foreign, error));
  EXPECT_FALSE(BestRuns::best("Saleen", 2));
}

TEST_F(BestRunsTest, AWriterKilledAtAnyMomentLeavesTheOldBestRunWhole) {
  std::filesystem::create_directories(BestRuns::folder() / "best");
  const std::filesystem::path file = BestRuns::bestFile("Saleen", 0);
  // Large enough that a kill mostly lands during a write.
  Replay old = run(0, "win", 1, 1, 60);
  Replay next = run(0, "win", 3, 60, 10);
  old.frames.resize(1'500'000);
  next.frames.resize(1'400'000);
  const std::string a = encodeReplay(old), b = encodeReplay(next);
  std::string error;
  ASSERT_TRUE(writeFileAtomically(file, a, error)) << error;
  int sawLeftover = 0;
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string e;
      for (;;) writeFileAtomically(file, (round % 2) ? a : b, e);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = bytes(file);
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    std::string why;
    EXPECT_TRUE(decodeReplay(now, why)) << why;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
      if (entry.path() != file) ++sawLeftover;
  }
  // What a killed writer left behind goes with the next save.
  ASSERT_TRUE(BestRuns::save(run(0, "win", 3, 61, 9), error)) << error;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_GT(sawLeftover, 0) << "no kill landed during a write";
}

}  // namespace
}  // namespace velmorine
