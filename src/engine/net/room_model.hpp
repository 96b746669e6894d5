#pragma once
// What the room service keeps about its clients, version groups and rooms. Plain data; the rules
// live in RoomService::Impl. Not part of the public interface.
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/net/protocol.hpp"
#include "engine/net/rate_limiter.hpp"
#include "engine/net/room_service.hpp"

namespace engine::rooms {

enum class Phase { AwaitHello, Master, Lobby, InRoom };

struct Room {
  std::string name;
  std::uint8_t maxPlayers = kMaxPlayersPerRoom;
  bool open = true;
  bool visible = true;
  PeerAddress creator = 0;        // the address whose peer made it (per-address room count)
  std::int64_t createdMs = 0;     // wall clock, to order a lobby shared with other servers
  std::vector<ClientId> members;  // in join order
  std::int32_t masterId = 0;
  std::int32_t nextPlayerId = 1;
  std::vector<msg::ObjectCreated> objects;  // in creation order, replayed in that order

  bool full() const { return static_cast<int>(members.size()) >= maxPlayers; }
  // The room as a lobby list shows it.
  RoomListEntry listEntry() const {
    return {name, static_cast<std::uint8_t>(members.size()), maxPlayers, open};
  }
  msg::ObjectCreated* object(std::int32_t viewId) {
    for (auto& o : objects)
      if (o.viewId == viewId) return &o;
    return nullptr;
  }
};

// The clients of one version string: they meet each other and nobody else.
struct VersionGroup {
  std::string version;
  std::vector<std::unique_ptr<Room>> rooms;  // creation order = room-list order
  std::set<ClientId> lobby;                  // receive the room list
  int clients = 0;
  bool listDirty = false;

  Room* find(const std::string& name) {
    for (auto& r : rooms)
      if (r->name == name) return r.get();
    return nullptr;
  }
};

struct Client {
  Phase phase = Phase::AwaitHello;
  PeerAddress address = 0;
  VersionGroup* group = nullptr;
  Room* room = nullptr;
  std::string nickname;
  std::int32_t playerId = 0;
  PropertyList properties;
  TokenBucket control, state, calls, strikes;
  int ownedObjects = 0;
  bool kicked = false;  // waiting for the transport to drop it; its messages are ignored
};

// Clients in connection order with their Hello deadlines (checked oldest first).
struct HelloDeadline {
  double at = 0;
  ClientId id = 0;
};
using HelloQueue = std::deque<HelloDeadline>;

}  // namespace engine::rooms
