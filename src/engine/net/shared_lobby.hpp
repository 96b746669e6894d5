#pragma once
// One lobby for several room servers, kept in Redis:
//   velmorine:lobby:servers            set of the servers' addresses
//   velmorine:lobby:server:<address>   the server's entry (its address and rooms, see
//                                      shared_rooms.hpp), with a lease it renews
// A server writes its entry when its rooms change (at most every writeGapSeconds) and renews it
// every third of its lease; it reads the others' entries every readSeconds. A server that dies
// stops renewing, so its entry expires and its rooms leave every lobby within a lease and a read;
// one that stops removes its entry at once. An address whose entry expired is taken out of the
// set by the next reader.
//
// Redis is spoken to on a thread of its own, so a slow or absent Redis never holds up the server
// that hands it its rooms: the server's thread only swaps snapshots under a lock. While Redis
// cannot be reached the last table is kept for a lease, then dropped (its rooms may be gone).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/shared_rooms.hpp"
#include "engine/redis/redis_client.hpp"

namespace engine {

struct SharedLobbyConfig {
  RedisEndpoint redis;
  std::string publicAddress;  // "host:port" players of other servers are sent to
  double leaseSeconds = 3;
  double readSeconds = 0.25;
  double writeGapSeconds = 0.1;
};

struct SharedLobbyStats {
  int servers = 0;      // other servers whose entries were read last
  int remoteRooms = 0;  // their rooms
  std::uint64_t writes = 0, reads = 0, failures = 0, badEntries = 0;
};

class SharedLobby {
 public:
  explicit SharedLobby(SharedLobbyConfig config);
  // Removes this server's entry (it leaves the lobby at once) and stops the thread.
  ~SharedLobby();
  SharedLobby(const SharedLobby&) = delete;
  SharedLobby& operator=(const SharedLobby&) = delete;

  // Starts the thread; the first write goes out at once.
  void start();
  // This server's rooms as they are now; written soon.
  void publish(std::vector<SharedRoom> rooms);
  // The other servers' rooms, when they changed since the last call; else null.
  std::shared_ptr<const RemoteRooms> takeUpdate();
  SharedLobbyStats stats() const;
  const SharedLobbyConfig& config() const { return config_; }

 private:
  void run();
  bool write(RedisClient& redis);
  bool read(RedisClient& redis);
  void offer(std::shared_ptr<const RemoteRooms> table);
  void failed(const std::string& what, RedisClient& redis);

  SharedLobbyConfig config_;
  std::string key_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool dirty_ = true;
  std::vector<SharedRoom> rooms_;
  std::shared_ptr<const RemoteRooms> update_;
  bool updated_ = false;
  SharedLobbyStats stats_;
  // Thread-only: what was read last, to tell a change.
  std::vector<std::string> lastEntries_;
  bool loggedFailure_ = false;
  std::thread thread_;
};

}  // namespace engine
