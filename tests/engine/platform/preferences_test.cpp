#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"

using namespace engine;

namespace {

class SqlitePreferencesTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("velmorine-prefs-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path file() const { return dir / "prefs.db"; }
};

TEST_F(SqlitePreferencesTest, KeepsEachKindAcrossReopeningAndMissingKeysReadAsDefault) {
  {
    auto store = SqlitePreferenceStore::open(file());
    ASSERT_TRUE(store);
    Preferences::install(std::move(store));
    Preferences::setInt("total_stars", 5);
    Preferences::setFloat("volume", 0.25f);
    Preferences::setString("ControlType", "Gyro");
    Preferences::setString("quote", "it's \"odd\"; DROP TABLE preferences; --");
    Preferences::install(nullptr);
  }
  Preferences::install(SqlitePreferenceStore::open(file()));
  EXPECT_EQ(Preferences::getInt("total_stars", -1), 5);
  EXPECT_FLOAT_EQ(Preferences::getFloat("volume"), 0.25f);
  EXPECT_EQ(Preferences::getString("ControlType"), "Gyro");
  EXPECT_EQ(Preferences::getString("quote"), "it's \"odd\"; DROP TABLE preferences; --");
  EXPECT_EQ(Preferences::getInt("missing", 7), 7);
  // A key holding another kind reads as the default of the kind asked for.
  EXPECT_EQ(Preferences::getInt("ControlType", 3), 3);
  EXPECT_TRUE(Preferences::hasKey("volume"));
  Preferences::deleteKey("volume");
  EXPECT_FALSE(Preferences::hasKey("volume"));
  Preferences::install(nullptr);
}

TEST_F(SqlitePreferencesTest, GarbageFileIsMovedAsideAndAFreshStoreWorks) {
  {
    std::ofstream out(file(), std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) & 0xff));
  }
  LogCapture log;
  auto store = SqlitePreferenceStore::open(file());
  ASSERT_TRUE(store);
  EXPECT_TRUE(log.contains("moved to"));
  EXPECT_EQ(log.entries().size(), 1u);  // one line
  bool asideKept = false;
  for (auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) asideKept = true;
  EXPECT_TRUE(asideKept);
  EXPECT_TRUE(store->set("total_stars", 2));
  EXPECT_EQ(std::get<int>(*store->get("total_stars")), 2);
}

// A child process writes keys in a loop and reports each acknowledged write on a pipe; it is
// killed with SIGKILL at a random moment. Every acknowledged write must be in the store.
TEST_F(SqlitePreferencesTest, SigkillLosesNoAcknowledgedWrite) {
  for (int round = 0; round < 3; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto store = SqlitePreferenceStore::open(file());
      if (!store) _exit(3);
      for (int i = 0;; ++i) {
        if (!store->set("key_" + std::to_string(i % 50), i)) _exit(4);
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(5);
      }
    }
    close(fds[1]);
    int last = -1, value = 0;
    // Let it write for a while, then kill it mid-loop.
    while (last < 40 + round * 30 && read(fds[0], &value, sizeof value) == sizeof value)
      last = value;
    kill(pid, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value) last = value;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GE(last, 0);
    auto store = SqlitePreferenceStore::open(file());
    ASSERT_TRUE(store);
    // The newest acknowledged value of each key is at least what was acknowledged.
    for (int i = std::max(0, last - 49); i <= last; ++i) {
      auto v = store->get("key_" + std::to_string(i % 50));
      ASSERT_TRUE(v.has_value()) << "lost key_" << i % 50;
      EXPECT_GE(std::get<int>(*v), i) << "round " << round;
    }
  }
}

TEST(MemoryPreferencesTest, ListsInKeyOrder) {
  MemoryPreferenceStore store;
  store.set("b", 1);
  store.set("a", std::string("x"));
  store.set("b", 2);
  auto all = store.all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, "a");
  EXPECT_EQ(std::get<int>(all[1].second), 2);
}

}  // namespace
