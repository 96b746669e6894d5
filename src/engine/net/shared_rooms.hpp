#pragma once
// What the room servers of one shared lobby tell each other: each server's entry holds the
// address its players are sent to and its rooms, and is kept in Redis under a lease (see
// SharedLobby). decodeServerEntry checks every size, count and text, and rejects trailing bytes,
// so a damaged or hostile entry is dropped whole and never reaches a player.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/net/protocol.hpp"

namespace engine {

// Rooms one server entry may list (a server holds at most one room per player).
constexpr std::size_t kMaxSharedRooms = 8192;

// A room as the lobby of every server lists it.
struct SharedRoom {
  std::string version;  // only players of this version see it
  RoomListEntry entry;
  bool visible = true;         // listed; an invisible room is still joined by its name
  std::int64_t createdMs = 0;  // wall clock; orders the lobby list the same way on every server
  bool operator==(const SharedRoom&) const = default;
};

struct ServerEntry {
  std::string address;  // "host:port" players are redirected to
  std::vector<SharedRoom> rooms;
  bool operator==(const ServerEntry&) const = default;
};

std::vector<std::uint8_t> encodeServerEntry(const ServerEntry& entry);
std::optional<ServerEntry> decodeServerEntry(std::span<const std::uint8_t> bytes);

// A room of another server, and where its players are sent.
struct RemoteRoom {
  SharedRoom room;
  std::string server;
};

// The other servers' rooms by version, each list in creation order.
using RemoteRooms = std::map<std::string, std::vector<RemoteRoom>>;

// Gathers the entries of the other servers into one table.
RemoteRooms gatherRemoteRooms(const std::vector<ServerEntry>& entries);

}  // namespace engine
