#pragma once
// Both leaderboard stores behind one fixture: an SQLite file in a temporary directory, or a
// redis-server of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/boards/leaderboard_store.hpp"
#include "support/redis_server.hpp"

namespace boards_test {

enum class Backend { Sqlite, Redis };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Redis";
}

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Redis) {
      if (!testing_support::RedisServer::available())
        GTEST_SKIP() << "redis-server is not installed";
      redis_ = std::make_unique<testing_support::RedisServer>(true);
      ASSERT_TRUE(redis_->start()) << "redis-server did not start";
    } else {
      char pattern[] = "/tmp/velmorine-boards-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      dir_ = pattern;
    }
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // A new store object on the same data (another thread's or process's view of it).
  std::unique_ptr<engine::LeaderboardStore> open() {
    if (GetParam() == Backend::Redis) return engine::openRedisLeaderboard(redis_->endpoint());
    std::string error;
    auto store = engine::openSqliteLeaderboard(dir_ + "/boards.db", error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  testing_support::RedisServer* redis() { return redis_.get(); }

 private:
  std::unique_ptr<testing_support::RedisServer> redis_;
  std::string dir_;
};

}  // namespace boards_test
