/*
 * Parses server addresses and exchanges commands with Redis over one blocking hiredis connection,
 * opened on first use. A single command is a pipeline of one: the commands are queued, then the
 * replies are read in the same order and copied into plain values, so no hiredis memory reaches
 * the caller. A failure during the exchange drops the connection and keeps its message, and the
 * next command connects again.
 */
#include "engine/redis/redis_client.hpp"

#include <hiredis/hiredis.h>

#include <cmath>

namespace engine {

namespace {

// Deep copy, recursing into arrays, so the hiredis reply can be freed right after. A null pointer
// gives a Nil reply.
RedisReply convert(const redisReply* r) {
  RedisReply out;
  if (!r) return out;
  switch (r->type) {
    case REDIS_REPLY_INTEGER:
      out.type = RedisReply::Type::Integer;
      out.integer = r->integer;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
      out.type = r->type == REDIS_REPLY_STRING   ? RedisReply::Type::String
                 : r->type == REDIS_REPLY_STATUS ? RedisReply::Type::Status
                                                 : RedisReply::Type::Error;
      // Assigned with its length, since a reply may hold zero bytes.
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ARRAY:
      out.type = RedisReply::Type::Array;
      out.elements.reserve(r->elements);
      for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
      break;
    default: break;  // nil
  }
  return out;
}

// Splits the time into whole seconds and microseconds: 2.5 becomes 2 and 500000.
timeval toTimeval(double seconds) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(std::floor(seconds));
  tv.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
  return tv;
}

}  // namespace

std::optional<RedisEndpoint> parseRedisEndpoint(std::string_view text, std::string& error) {
  // The last colon splits the text, so an earlier one stays in the host and is rejected below:
  // "a:b:80" gives host "a:b", which fails the character check.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "\"" + std::string(text) + "\" is not HOST:PORT";
    return std::nullopt;
  }
  const std::string_view host = text.substr(0, colon), portText = text.substr(colon + 1);
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-';
    if (!ok || host.size() > 253) {
      error = "\"" + std::string(host) + "\" is not a host name or IPv4 address";
      return std::nullopt;
    }
  }
  int port = 0;
  for (char c : portText) {
    // The size is checked before the next digit is added, so a long number stops early and cannot
    // overflow: 999999 reaches 99999 after five digits and the sixth sets -1.
    if (c < '0' || c > '9' || port > 65535) {
      port = -1;
      break;
    }
    port = port * 10 + (c - '0');
  }
  if (portText.empty() || port < 1 || port > 65535) {
    error = "\"" + std::string(portText) + "\" is not a port (1 to 65535)";
    return std::nullopt;
  }
  return RedisEndpoint{std::string(host), static_cast<std::uint16_t>(port)};
}

// An index out of range yields a shared nil whose own elements are empty, so calls such as
// at(2).at(0) need no size checks.
const RedisReply& RedisReply::at(std::size_t i) const {
  static const RedisReply nil;
  return i < elements.size() ? elements[i] : nil;
}

struct RedisClient::Context {
  redisContext* c = nullptr;
};

RedisClient::RedisClient(RedisEndpoint endpoint, double timeoutSeconds)
    : endpoint_(std::move(endpoint)), timeoutSeconds_(timeoutSeconds) {}

RedisClient::~RedisClient() {
  if (context_) {
    if (context_->c) redisFree(context_->c);
    delete context_;
  }
}

// Callers pass errstr, which lives in the context; converting it to a string copies it before
// redisFree releases that memory.
void RedisClient::fail(const std::string& what) {
  error_ = "redis " + endpoint_.text() + ": " + what;
  if (context_ && context_->c) {
    redisFree(context_->c);
    context_->c = nullptr;
  }
}

bool RedisClient::ensureConnected() {
  if (!context_) context_ = new Context;
  if (context_->c && context_->c->err == 0) return true;
  if (context_->c) {
    redisFree(context_->c);
    context_->c = nullptr;
  }
  const timeval tv = toTimeval(timeoutSeconds_);
  redisContext* c = redisConnectWithTimeout(endpoint_.host.c_str(), endpoint_.port, tv);
  if (!c) {
    error_ = "redis " + endpoint_.text() + ": cannot allocate a connection";
    return false;
  }
  if (c->err) {
    error_ = "redis " + endpoint_.text() + ": " + c->errstr;
    redisFree(c);
    return false;
  }
  redisSetTimeout(c, tv);
  redisEnableKeepAlive(c);
  context_->c = c;
  return true;
}

bool RedisClient::connect() { return ensureConnected(); }

bool RedisClient::connected() const { return context_ && context_->c && context_->c->err == 0; }

std::optional<RedisReply> RedisClient::command(const RedisCommand& args) {
  auto replies = pipeline({args});
  if (!replies) return std::nullopt;
  return std::move(replies->front());
}

std::optional<std::vector<RedisReply>> RedisClient::pipeline(
    const std::vector<RedisCommand>& commands) {
  if (commands.empty()) return std::vector<RedisReply>{};
  if (!ensureConnected()) return std::nullopt;
  redisContext* c = context_->c;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const RedisCommand& args : commands) {
    if (args.empty()) {
      error_ = "redis: an empty command";
      return std::nullopt;
    }
    argv.clear();
    lengths.clear();
    for (const std::string& a : args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    // Only formats the command into the output buffer, copying the arguments, so argv can be
    // reused. Writing happens at the first redisGetReply.
    if (redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()) !=
        REDIS_OK) {
      fail(c->errstr);
      return std::nullopt;
    }
  }
  std::vector<RedisReply> out;
  out.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(c, &raw) != REDIS_OK || !raw) {
      // One failure discards the replies already read, although the server has run their commands.
      fail(c->err ? c->errstr : "no reply");
      if (raw) freeReplyObject(raw);
      return std::nullopt;
    }
    out.push_back(convert(static_cast<redisReply*>(raw)));
    freeReplyObject(raw);
  }
  return out;
}

}  // namespace engine
