#pragma once
// What the client knows about rooms, players and networked objects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"
#include "engine/net/protocol.hpp"

namespace engine {

struct RoomOptions {
  int maxPlayers = 0;   // 0: the server's limit (16)
  bool open = true;     // others may join
  bool visible = true;  // listed in the lobby
};

// A room as the lobby lists it.
using RoomInfo = RoomListEntry;

struct NetPlayer {
  int id = 0;  // unique within the room, in join order from 1
  std::string nickname;
  PropertyList properties;  // integer custom properties, sorted by key
  bool isLocal = false;
  bool isMaster = false;

  std::optional<std::int32_t> property(std::string_view key) const;
  std::int32_t property(std::string_view key, std::int32_t defaultValue) const {
    return property(key).value_or(defaultValue);
  }
};

// An object created over the network from a template path.
struct NetObject {
  int viewId = 0;  // owner id * 1000 + 1..999
  int ownerId = 0;
  std::string path;
  Vec3 position;
  Quat rotation;
  int group = 0;
};

struct RemoteCallEvent {
  std::string name;
  int senderId = 0;
  int viewId = 0;
};

// How a client keeps trying to reach its server.
struct ConnectRetry {
  double attemptSeconds = 3;  // an attempt not welcomed by the server within this fails
  double firstDelay = 0.5;    // before the second attempt; doubled after each further failure
  double maxDelay = 8;
  int maxAttempts = 1;  // 0: until disconnect()
};

struct ConnectFailure {
  int attempt = 0;  // 1 for the first
  std::string reason;
  double retryInSeconds = -1;  // negative: no further attempt
};

// Parses "host:port"; nullopt when the port is missing or not 1..65535.
std::optional<std::pair<std::string, std::uint16_t>> parseServerAddress(std::string_view text);

// The configured server address: the setting "server", by default the local machine.
std::string defaultServerAddress();

}  // namespace engine
