/*
 * Shares this server's rooms through Redis and collects those of the other servers, on one
 * background thread. publish() and takeUpdate() only exchange data under the mutex, while run()
 * talks to Redis with the mutex released. A server writes one entry with a lease under its own key
 * and puts its address in a common set; readers go from the set to the entries, so a server that
 * stops renewing drops out when its lease ends. `lastEntries_` and `loggedFailure_` are used by
 * the thread alone and need no lock.
 */
#include "engine/net/shared_lobby.hpp"

#include <algorithm>
#include <chrono>

#include "engine/platform/log.hpp"
#include "engine/platform/monotonic_clock.hpp"

namespace engine {

namespace {
const std::string kServersKey = "velmorine:lobby:servers";
const std::string kEntryPrefix = "velmorine:lobby:server:";
// Servers read at once; more than a lobby of this kind is meant for.
constexpr std::size_t kMaxServers = 256;
// A slow Redis must not hold the thread past a lease.
constexpr double kRedisTimeoutSeconds = 1.0;

// The span only borrows the string's bytes, so the string must outlive it.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

SharedLobby::SharedLobby(SharedLobbyConfig config)
    : config_(std::move(config)), key_(kEntryPrefix + config_.publicAddress) {}

SharedLobby::~SharedLobby() {
  {
    // Set under the mutex so that the thread cannot miss it between testing `stop_` and going to
    // sleep. The join below waits out a Redis call in progress and the final removal.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SharedLobby::start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { run(); });
}

void SharedLobby::publish(std::vector<SharedRoom> rooms) {
  {
    std::lock_guard lock(mutex_);
    rooms_ = std::move(rooms);
    dirty_ = true;
  }
  wake_.notify_all();
}

// Null means nothing new since the last call; a table without rooms means the other servers' rooms
// are gone.
std::shared_ptr<const RemoteRooms> SharedLobby::takeUpdate() {
  std::lock_guard lock(mutex_);
  if (!updated_) return nullptr;
  updated_ = false;
  return update_;
}

SharedLobbyStats SharedLobby::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

// A table not yet taken is replaced, so the taker sees only the newest.
void SharedLobby::offer(std::shared_ptr<const RemoteRooms> table) {
  std::lock_guard lock(mutex_);
  update_ = std::move(table);
  updated_ = true;
}

void SharedLobby::failed(const std::string& what, RedisClient& redis) {
  {
    std::lock_guard lock(mutex_);
    ++stats_.failures;
  }
  // Every failure is counted, but only the first in a row is logged; run() rearms the message once
  // Redis answers.
  if (loggedFailure_) return;
  loggedFailure_ = true;
  log::warning("shared lobby: " + what + " at Redis " + config_.redis.text() + " failed (" +
               (redis.error().empty() ? std::string("an error reply") : redis.error()) +
               "); trying again");
}

bool SharedLobby::write(RedisClient& redis) {
  ServerEntry entry{config_.publicAddress, {}};
  {
    std::lock_guard lock(mutex_);
    // Copied and marked clean under one lock: a publish() during the Redis call sets `dirty_`
    // again and is written next time.
    entry.rooms = rooms_;
    dirty_ = false;
  }
  const std::vector<std::uint8_t> bytes = encodeServerEntry(entry);
  const auto leaseMs = static_cast<long long>(config_.leaseSeconds * 1000);
  // A lease of 6 s becomes PX 6000; the floor of 1 is there because Redis rejects an expiry of 0.
  // The address is added on each write, as another server may have removed it after a lapsed
  // lease.
  auto replies = redis.pipeline({{"SET", key_, std::string(bytes.begin(), bytes.end()), "PX",
                                  std::to_string(std::max(1LL, leaseMs))},
                                 {"SADD", kServersKey, config_.publicAddress}});
  const bool ok = replies && std::none_of(replies->begin(), replies->end(),
                                          [](const RedisReply& r) { return r.isError(); });
  std::lock_guard lock(mutex_);
  if (!ok) {
    dirty_ = true;  // written again on the next try
    return false;
  }
  ++stats_.writes;
  return true;
}

bool SharedLobby::read(RedisClient& redis) {
  auto members = redis.command({"SMEMBERS", kServersKey});
  if (!members || !members->isArray()) return false;
  std::vector<std::string> addresses;
  for (const RedisReply& m : members->elements)
    if (m.isString() && m.text != config_.publicAddress && addresses.size() < kMaxServers)
      addresses.push_back(m.text);
  // Redis returns set members in no fixed order; unsorted, the same entries could look like a
  // change below.
  std::sort(addresses.begin(), addresses.end());

  std::vector<std::string> raw;   // entries, in the order of `held`
  std::vector<std::string> held;  // the address each is kept under
  if (!addresses.empty()) {
    RedisCommand get = {"MGET"};
    for (const std::string& a : addresses) get.push_back(kEntryPrefix + a);
    auto values = redis.command(get);
    // MGET answers with one value per key in the order asked, so index i pairs a value with its
    // address.
    if (!values || !values->isArray() || values->elements.size() != addresses.size()) return false;
    RedisCommand expired = {"SREM", kServersKey};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const RedisReply& v = values->elements[i];
      if (v.isNil())
        expired.push_back(addresses[i]);  // its lease ran out: it is gone
      else if (v.isString()) {
        raw.push_back(v.text);
        held.push_back(addresses[i]);
      }
    }
    // Two elements are just the command and its key, and SREM needs at least one member. The reply
    // is not checked: an address left behind is found again at the next read.
    if (expired.size() > 2) redis.command(expired);
  }

  std::uint64_t bad = 0;
  raw.insert(raw.end(), held.begin(), held.end());  // an entry moved to another key is a change
  // Unchanged entries are neither decoded nor offered again, which spares the lobbies a needless
  // new list. The addresses sit after the entries, as in E1, E2, a, b, so raw[i] is still the
  // entry of held[i].
  if (raw != lastEntries_) {
    std::vector<ServerEntry> entries;
    for (std::size_t i = 0; i < held.size(); ++i) {
      auto entry = decodeServerEntry(bytesOf(raw[i]));
      // An entry is only believed about the address it is kept under.
      if (entry && entry->address == held[i])
        entries.push_back(std::move(*entry));
      else
        ++bad;
    }
    auto table = std::make_shared<const RemoteRooms>(gatherRemoteRooms(entries));
    int rooms = 0;
    for (const auto& [version, list] : *table) rooms += static_cast<int>(list.size());
    lastEntries_ = std::move(raw);
    {
      std::lock_guard lock(mutex_);
      stats_.servers = static_cast<int>(entries.size());
      stats_.remoteRooms = rooms;
    }
    offer(std::move(table));
  }
  std::lock_guard lock(mutex_);
  ++stats_.reads;
  stats_.badEntries += bad;
  return true;
}

void SharedLobby::run() {
  RedisClient redis(config_.redis, kRedisTimeoutSeconds);
  // A 9 s lease is renewed every 3 s, so one late or failed renewal does not end it.
  const double renewEvery = config_.leaseSeconds / 3;
  double nextRenew = 0, nextRead = 0, lastWrite = -1e9, lastGoodRead = monotonicSeconds();
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const double now = monotonicSeconds();
    // A change is written early, but at least writeGapSeconds after the last try: with a gap of
    // 0.5 and a write at 10.0, one published at 10.1 goes out at 10.5.
    const double writeAt =
        dirty_ ? std::min(nextRenew, lastWrite + config_.writeGapSeconds) : nextRenew;
    const bool writeDue = now >= writeAt, readDue = now >= nextRead;
    if (!writeDue && !readDue) {
      // The wait releases the mutex; publish() or the destructor can end it early, and the loop
      // then works out both times afresh.
      wake_.wait_for(lock, std::chrono::duration<double>(std::min(writeAt, nextRead) - now));
      continue;
    }
    lock.unlock();
    bool ok = true;
    if (writeDue) {
      lastWrite = now;
      if (write(redis)) {
        nextRenew = now + renewEvery;
      } else {
        nextRenew = now + std::min(renewEvery, 0.5);
        ok = false;
        failed("writing this server's rooms", redis);
      }
    }
    if (readDue) {
      nextRead = now + config_.readSeconds;
      if (read(redis)) {
        lastGoodRead = now;
      } else {
        ok = false;
        failed("reading the other servers' rooms", redis);
        // Unheard of for a lease, the other servers' rooms may be gone: none are listed.
        if (now - lastGoodRead > config_.leaseSeconds && !lastEntries_.empty()) {
          // Clearing this makes the next successful read that finds any entries count as a change,
          // so the rooms are listed again.
          lastEntries_.clear();
          offer(std::make_shared<const RemoteRooms>());
        }
      }
    }
    if (ok && loggedFailure_) {
      loggedFailure_ = false;
      log::info("shared lobby: Redis " + config_.redis.text() + " answers again");
    }
    lock.lock();
  }
  lock.unlock();
  // An orderly stop removes the entry at once instead of leaving it listed until the lease ends;
  // if this fails, the lease still clears it.
  redis.pipeline({{"DEL", key_}, {"SREM", kServersKey, config_.publicAddress}});
}

}  // namespace engine
