#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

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

  // The copies moved aside, by name (their -wal and -shm companions not counted).
  std::vector<std::filesystem::path> asideCopies() const {
    std::vector<std::filesystem::path> out;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("prefs.db.corrupt-", 0) == 0 && !name.ends_with("-wal") &&
          !name.ends_with("-shm"))
        out.push_back(entry.path());
    }
    return out;
  }
};

// A second connection, as another program would hold one.
sqlite3* connect(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  return db;
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

// Another program holds the store locked (readers too). Busy for longer than the wait: the open
// fails with the reason and the file stays. Released during the wait: it opens, nothing lost.
TEST_F(SqlitePreferencesTest, ABusyStoreIsWaitedForAndNeverMovedAside) {
  ASSERT_TRUE(SqlitePreferenceStore::open(file())->set("total_stars", 7));
  sqlite3* holder = connect(file(),
                            "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                            "UPDATE preferences SET int_value = 8 WHERE key = 'total_stars';");
  std::string problem;
  EXPECT_FALSE(SqlitePreferenceStore::open(file(), &problem, 200));
  EXPECT_NE(problem.find("locked"), std::string::npos) << problem;
  EXPECT_TRUE(asideCopies().empty());

  std::thread release([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  });
  auto store = SqlitePreferenceStore::open(file(), &problem, 10000);
  release.join();
  ASSERT_TRUE(store) << problem;
  EXPECT_EQ(std::get<int>(*store->get("total_stars")), 8);  // the holder's commit, kept
  EXPECT_TRUE(asideCopies().empty());
}

// Only a file SQLite calls corrupt or not a database is moved aside; any other reason is told and
// the file is left as it is.
TEST_F(SqlitePreferencesTest, StoresThatCannotBeOpenedForOtherReasonsStayWhereTheyAre) {
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path&);
    const char* reason;
  };
  const Case cases[] = {
      {"a directory in its place", [](const auto& f) { std::filesystem::create_directory(f); },
       "unable to open"},
      {"another program's database",
       [](const auto& f) { sqlite3_close(connect(f, "CREATE TABLE preferences (key TEXT);")); },
       "no column named kind"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(file());
    c.make(file());
    std::string problem;
    EXPECT_FALSE(SqlitePreferenceStore::open(file(), &problem)) << c.what;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    EXPECT_TRUE(std::filesystem::exists(file())) << c.what;
    EXPECT_TRUE(asideCopies().empty()) << c.what;
  }
}

// Damaged stores found one after another (within the same second) each keep their own copy.
TEST_F(SqlitePreferencesTest, DamagedStoresAreMovedAsideWithoutOverwritingEarlierCopies) {
  std::set<std::string> written;
  for (char fill : {'x', 'y', 'z'}) {
    written.insert(std::string(5000, fill));
    std::ofstream(file(), std::ios::binary) << std::string(5000, fill);
    ASSERT_TRUE(SqlitePreferenceStore::open(file()));
  }
  std::set<std::string> kept;
  for (const auto& copy : asideCopies()) kept.insert(contents(copy));
  EXPECT_EQ(kept, written);
}

// Only another program can write a row without a key; it is skipped (with a warning), and every
// other row still reads.
TEST_F(SqlitePreferencesTest, ARowWithoutAKeyIsSkipped) {
  sqlite3_close(connect(file(),
                        "CREATE TABLE preferences (key TEXT PRIMARY KEY, kind INTEGER NOT NULL,"
                        " int_value INTEGER, float_value REAL, text_value TEXT);"
                        "INSERT INTO preferences VALUES (NULL, 0, 5, NULL, NULL);"
                        "INSERT INTO preferences VALUES ('total_stars', 0, 4, NULL, NULL);"));
  LogCapture log;
  auto store = SqlitePreferenceStore::open(file());
  ASSERT_TRUE(store);
  auto all = store->all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].first, "total_stars");
  EXPECT_TRUE(log.contains("without a key"));
}

// A write the store cannot make (another program holds the write lock past the wait) is never
// acknowledged: the blocking call, the pending result, the counters and the log all say so.
TEST_F(SqlitePreferencesTest, AFailedWriteIsReportedNeverAcknowledged) {
  std::string problem;
  auto store = SqlitePreferenceStore::open(file(), &problem, 100);
  ASSERT_TRUE(store) << problem;
  sqlite3* holder = connect(file(), "BEGIN IMMEDIATE;");
  LogCapture log;
  EXPECT_FALSE(store->set("a", 1));
  PendingWrite pending = store->submit({PreferenceChange::set("b", 2)});
  EXPECT_FALSE(pending.wait());
  EXPECT_NE(pending.error().find("locked"), std::string::npos) << pending.error();
  EXPECT_EQ(store->stats().failedWrites, 2u);
  EXPECT_FALSE(store->flush());
  EXPECT_EQ(log.count("write failed"), 2);
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_TRUE(store->set("c", 3));
  EXPECT_TRUE(store->flush());
  store.reset();
  store = SqlitePreferenceStore::open(file());
  EXPECT_FALSE(store->get("a").has_value());
  EXPECT_FALSE(store->get("b").has_value());
  EXPECT_TRUE(store->get("c").has_value());
}

// Submitting returns at once and reads see the change at once; the writer thread commits the
// submissions in order, each as one transaction, without the caller's thread doing any of it.
TEST_F(SqlitePreferencesTest, SubmittedWritesAreCommittedInOrderOffTheCallersThread) {
  auto store = SqlitePreferenceStore::open(file());
  ASSERT_TRUE(store);
  PendingWrite last;
  for (int i = 0; i < 200; ++i) {
    last = store->submit(
        {PreferenceChange::set("level_stars_Audi_1", i % 4), PreferenceChange::set("counter", i)});
    ASSERT_EQ(std::get<int>(*store->get("counter")), i);
  }
  PendingWrite removal = store->submit({PreferenceChange::remove("level_stars_Audi_1")});
  EXPECT_FALSE(store->get("level_stars_Audi_1").has_value());
  EXPECT_TRUE(last.wait());
  EXPECT_TRUE(removal.wait());
  PreferenceStats stats = store->stats();
  EXPECT_EQ(stats.commits, 201u);
  EXPECT_EQ(stats.callerCommits, 0u);
  store.reset();
  store = SqlitePreferenceStore::open(file());
  EXPECT_EQ(std::get<int>(*store->get("counter")), 199);
  EXPECT_FALSE(store->get("level_stars_Audi_1").has_value());
}

// Commits leave copying the log back to the writer thread (or, in a burst that never pauses, do
// it themselves past a mark), so the log stays bounded however many writes go by: these would
// otherwise leave a log of some 50 MB.
TEST_F(SqlitePreferencesTest, TheLogStaysBoundedWhileWritesGoOn) {
  auto store = SqlitePreferenceStore::open(file());
  ASSERT_TRUE(store);
  for (int i = 0; i < 12000; ++i) ASSERT_TRUE(store->set("key_" + std::to_string(i % 50), i));
  EXPECT_LT(std::filesystem::file_size(file().string() + "-wal"), 24u << 20);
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
