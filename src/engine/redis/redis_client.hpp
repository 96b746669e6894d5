#pragma once
// A small Redis client over hiredis, for the shared lobby and the leaderboards of several servers.
//
// Commands are argument vectors: every argument travels as it is, length-prefixed, so a player
// name, a room name or a replay can never change which command runs or what it touches. Replies
// come back as plain values. One client is one connection and is used by one thread at a time.
//
// A connection that broke (the server restarted, a timeout) is reopened before the next command;
// the command that saw it break reports the failure and is not sent again, since it may have run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct RedisEndpoint {
  std::string host;
  std::uint16_t port = 6379;
  std::string text() const { return host + ":" + std::to_string(port); }
};

// "HOST:PORT" (a name or an IPv4 address, a port 1..65535), or nothing with the reason.
std::optional<RedisEndpoint> parseRedisEndpoint(std::string_view text, std::string& error);

struct RedisReply {
  enum class Type { Nil, Integer, String, Status, Error, Array };
  Type type = Type::Nil;
  long long integer = 0;
  std::string text;  // String, Status and Error
  std::vector<RedisReply> elements;

  bool isNil() const { return type == Type::Nil; }
  bool isError() const { return type == Type::Error; }
  bool isString() const { return type == Type::String || type == Type::Status; }
  bool isArray() const { return type == Type::Array; }
  // The element at `i` of an array, or a nil reply.
  const RedisReply& at(std::size_t i) const;
};

using RedisCommand = std::vector<std::string>;

class RedisClient {
 public:
  // `timeoutSeconds` bounds connecting and every read and write (a blocking command's own wait
  // must be shorter).
  explicit RedisClient(RedisEndpoint endpoint, double timeoutSeconds = 2.0);
  ~RedisClient();
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  // Opens the connection now (otherwise the first command does). False with error() set.
  bool connect();
  bool connected() const;

  // Sends one command and waits for its reply. Nothing when the connection failed (error()); a
  // reply of type Error is a reply (Redis refused the command).
  std::optional<RedisReply> command(const RedisCommand& args);
  // Sends the commands in one go and collects their replies in order.
  std::optional<std::vector<RedisReply>> pipeline(const std::vector<RedisCommand>& commands);

  const RedisEndpoint& endpoint() const { return endpoint_; }
  // The last connection problem, one line.
  const std::string& error() const { return error_; }

 private:
  bool ensureConnected();
  void fail(const std::string& what);

  RedisEndpoint endpoint_;
  double timeoutSeconds_;
  struct Context;
  Context* context_ = nullptr;
  std::string error_;
};

}  // namespace engine
