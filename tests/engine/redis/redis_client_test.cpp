// The Redis client against a real redis-server: arguments travel as they are, replies of every
// kind, pipelines, and a connection that comes back after the server restarted.
#include "engine/redis/redis_client.hpp"

#include <gtest/gtest.h>

#include "support/redis_server.hpp"

using namespace engine;
using testing_support::RedisServer;

namespace {

class RedisClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RedisServer::available()) GTEST_SKIP() << "redis-server is not installed";
    ASSERT_TRUE(server.start()) << "redis-server did not start";
  }
  RedisServer server;
};

TEST_F(RedisClientTest, ArgumentsAreNeverParsedAsCommands) {
  RedisClient client(server.endpoint());
  // Spaces, line breaks, a NUL byte and a second command in one argument stay one value.
  const std::string hostile = std::string("name\r\nFLUSHALL\r\n*1\r\n$4\r\nPING\0 x", 30);
  auto set = client.command({"SET", "key with spaces", hostile});
  ASSERT_TRUE(set) << client.error();
  EXPECT_EQ(set->text, "OK");
  auto get = client.command({"GET", "key with spaces"});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->type, RedisReply::Type::String);
  EXPECT_EQ(get->text, hostile);
  auto count = client.command({"DBSIZE"});
  ASSERT_TRUE(count);
  EXPECT_EQ(count->integer, 1);
}

TEST_F(RedisClientTest, RepliesOfEveryKind) {
  RedisClient client(server.endpoint());
  auto replies = client.pipeline({{"RPUSH", "list", "a", "b"},
                                  {"LRANGE", "list", "0", "-1"},
                                  {"GET", "missing"},
                                  {"INCR", "list"},
                                  {"PING"}});
  ASSERT_TRUE(replies) << client.error();
  ASSERT_EQ(replies->size(), 5u);
  EXPECT_EQ((*replies)[0].integer, 2);
  ASSERT_TRUE((*replies)[1].isArray());
  EXPECT_EQ((*replies)[1].at(1).text, "b");
  EXPECT_TRUE((*replies)[1].at(7).isNil());
  EXPECT_TRUE((*replies)[2].isNil());
  EXPECT_TRUE((*replies)[3].isError());  // a list is not a number: a reply, not a failure
  EXPECT_EQ((*replies)[4].type, RedisReply::Type::Status);
  EXPECT_TRUE(client.command({"PING"}));  // the connection is still fine after an error reply
}

TEST_F(RedisClientTest, ReconnectsAfterTheServerRestarted) {
  RedisClient client(server.endpoint(), 0.5);
  ASSERT_TRUE(client.command({"SET", "k", "v"}));
  ASSERT_TRUE(server.restart());
  // The command that finds the connection broken fails; the next one connects again.
  auto first = client.command({"PING"});
  if (!first) {
    EXPECT_NE(client.error().find("redis 127.0.0.1:"), std::string::npos);
  }
  auto second = client.command({"PING"});
  ASSERT_TRUE(second) << client.error();
  EXPECT_EQ(second->text, "PONG");
}

TEST_F(RedisClientTest, NoServerIsAOneLineError) {
  const std::uint16_t port = server.port();
  server.stop();
  RedisClient client({"127.0.0.1", port}, 0.5);
  EXPECT_FALSE(client.connect());
  EXPECT_FALSE(client.command({"PING"}));
  EXPECT_NE(client.error().find("redis 127.0.0.1:" + std::to_string(port)), std::string::npos);
  EXPECT_EQ(client.error().find('\n'), std::string::npos);
}

TEST(RedisEndpoint, ParsesHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  for (const Case& c :
       {Case{"127.0.0.1:6379", true, "127.0.0.1", 6379},
        Case{"redis-1.example:7000", true, "redis-1.example", 7000},
        Case{"localhost:65535", true, "localhost", 65535}, Case{"localhost", false, "", 0},
        Case{":6379", false, "", 0}, Case{"host:0", false, "", 0}, Case{"host:65536", false, "", 0},
        Case{"host:99999999999", false, "", 0}, Case{"host:63x", false, "", 0},
        Case{"ho st:6379", false, "", 0}, Case{"host:", false, "", 0}}) {
    std::string error;
    auto e = parseRedisEndpoint(c.text, error);
    EXPECT_EQ(e.has_value(), c.ok) << c.text;
    if (e) {
      EXPECT_EQ(e->host, c.host);
      EXPECT_EQ(e->port, c.port);
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

}  // namespace
