#pragma once
// The rules of the room service, apart from the transport: versions, the default lobby and its
// room list, rooms with their players, master client, properties, networked objects, remote
// calls and state relay, with the limits that keep one source from exhausting the server. The
// transport feeds it decoded messages and delivers what it sends; tests may drive it directly
// with a clock of their own.
//
// Limits, each counted per source address as well as server-wide, so no single address can fill
// a server-wide table:
//   - connections per address; an address whose peer was dropped for its messages is refused for
//     a while (its connection requests go unanswered);
//   - a Hello within `helloSeconds` of connecting, or the peer is dropped;
//   - distinct versions per address, rooms created per address, one room per peer; version
//     groups and rooms without anybody in them are reclaimed;
//   - per-peer message rates; every message over a rate, invalid or refused costs a strike, and a
//     peer over its strike budget is dropped;
//   - networked objects only from the templates the game names, remote calls only under the
//     names it names and only on the room's own view (0) or on a view the caller owns.
//
// In a lobby shared by several servers (setRemoteRooms), the other servers' rooms are listed
// beside this server's, in creation order with the joinable ones first; joining one of them
// answers with a Redirect to its server, and their names are taken here too.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/protocol.hpp"
#include "engine/net/rate_limiter.hpp"
#include "engine/net/shared_rooms.hpp"

namespace engine {

using ClientId = std::uint32_t;
// Where a client connects from (an IPv4 address in host order, or any key a transport picks).
using PeerAddress = std::uint32_t;

struct RoomServiceConfig {
  int maxRooms = 4096;
  int maxVersions = 64;  // distinct version strings served at once
  int maxPeersPerAddress = 8;
  int maxVersionsPerAddress = 2;
  int maxRoomsPerAddress = 4;  // rooms made by this address's peers that still exist
  double helloSeconds = 3;     // from connecting to the Hello
  // An address whose peer was dropped for its messages (over its strike budget) is refused for
  // this long, doubled for each further drop soon after (at most maxBanSeconds).
  double banSeconds = 10, maxBanSeconds = 300;
  RateLimits limits;
  // Strikes a peer may collect at once, and how many it is forgiven a second.
  double strikeBudget = 50, strikeRefillPerSecond = 1;
  // What the game allows (the game names them at start-up): the remote-call names relayed and
  // the template paths that may be created over the network. Empty: none.
  std::vector<std::string> allowedRemoteCalls;
  std::vector<std::string> allowedTemplates;
};

struct RoomServiceCounters {
  std::uint64_t invalidMessages = 0;  // undecodable, wrong direction or wrong state
  std::uint64_t droppedRemoteCalls = 0;
  std::uint64_t rejectedStates = 0;  // for objects the sender does not own
  std::uint64_t rateLimited = 0;
  std::uint64_t notAllowed = 0;          // properties, objects or calls the peer may not touch
  std::uint64_t kicked = 0;              // dropped for misbehaving (strikes, no Hello)
  std::uint64_t refusedConnections = 0;  // over the per-address limit or from a refused address
  std::uint64_t relayedStates = 0;
  std::uint64_t redirects = 0;  // joins sent on to another server
};

class RoomService {
 public:
  using Send = std::function<void(ClientId, const Message&)>;
  // Disconnects the client. `graceful`: what was sent to it just before (a refusal) reaches it
  // first; otherwise at once (it misbehaved; whatever it still sends is not worth reading).
  using Kick = std::function<void(ClientId, bool graceful)>;

  RoomService(RoomServiceConfig config, Send send, Kick kick);
  ~RoomService();
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  // A new connection from `address`. False when it is refused (too many from that address, or the
  // address is refused for a while), with the reason in `why`; the transport then closes it, and
  // the client is not known.
  bool connected(ClientId id, PeerAddress address, double nowSeconds, std::string* why = nullptr);
  // The client is gone (left or lost): it leaves its room, which passes on its master role,
  // removes its objects and tells the others.
  void disconnected(ClientId id);
  void handle(ClientId id, const Message& m, double nowSeconds);
  // Whether the client has been welcomed (its Hello accepted) and is not being dropped.
  bool welcomed(ClientId id) const;
  // The client sent something it should not have outside the rooms' rules: a strike.
  void misbehaved(ClientId id, double nowSeconds);
  // A datagram that did not decode.
  void invalid(ClientId id, double nowSeconds);
  // Drops the clients whose Hello is overdue and forgets expired refusals; call regularly.
  void expire(double nowSeconds);
  // Pushes the changed room lists to the lobby members; call after each batch of messages.
  void flush();

  // The other servers' rooms of a shared lobby (a new snapshot each time they change; null:
  // none). The lobby members get the new lists at the next flush.
  void setRemoteRooms(std::shared_ptr<const RemoteRooms> rooms);
  // Whether this server's rooms changed (made, left, joined) since the last call.
  bool takeRoomsChanged();
  // This server's rooms, for the other servers' lobbies.
  std::vector<SharedRoom> sharedRooms() const;

  // True while new connections from `address` are refused (a peer of it was dropped lately).
  bool refusing(PeerAddress address, double nowSeconds) const;

  int clientCount() const;
  int roomCount() const;
  int versionCount() const;
  // Addresses with connections, rooms or a refusal on record.
  int addressCount() const;
  const RoomServiceCounters& counters() const;
  const RoomServiceConfig& config() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
