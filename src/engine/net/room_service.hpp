#pragma once
// The rules of the room service, apart from the transport: versions, the default lobby and its
// room list, rooms with their players, master client, properties, networked objects, remote
// calls and state relay, with the per-peer limits. The transport feeds it decoded messages and
// delivers what it sends; tests may drive it directly with a clock of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/protocol.hpp"
#include "engine/net/rate_limiter.hpp"

namespace engine {

using ClientId = std::uint32_t;

struct RoomServiceConfig {
  int maxRooms = 1000;
  int maxVersions = 16;  // distinct version strings served at once
  RateLimits limits;
  // The only remote-call names relayed; every other name is dropped and counted.
  std::vector<std::string> allowedRemoteCalls = {"challengeStarted", "winGame", "looseGame"};
  // Invalid or refused messages a client may send before it is disconnected.
  int strikeLimit = 100;
};

struct RoomServiceCounters {
  std::uint64_t invalidMessages = 0;  // undecodable, wrong direction or wrong state
  std::uint64_t droppedRemoteCalls = 0;
  std::uint64_t rejectedStates = 0;  // for objects the sender does not own
  std::uint64_t rateLimited = 0;
  std::uint64_t notAllowed = 0;  // properties of another player without being master
  std::uint64_t kicked = 0;
  std::uint64_t relayedStates = 0;
};

class RoomService {
 public:
  using Send = std::function<void(ClientId, const Message&)>;
  using Kick = std::function<void(ClientId)>;

  RoomService(RoomServiceConfig config, Send send, Kick kick);
  ~RoomService();
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  void connected(ClientId id);
  // The client is gone (left or lost): it leaves its room, which passes on its master role,
  // removes its objects and tells the others.
  void disconnected(ClientId id);
  void handle(ClientId id, const Message& m, double nowSeconds);
  // A datagram that did not decode.
  void invalid(ClientId id);
  // Pushes the changed room lists to the lobby members; call after each batch of messages.
  void flush();

  int clientCount() const;
  int roomCount() const;
  int versionCount() const;
  const RoomServiceCounters& counters() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
