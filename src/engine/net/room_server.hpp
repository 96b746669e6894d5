#pragma once
// The room server over ENet (UDP): `RoomServer` serves when its owner calls serviceOnce();
// `EmbeddedServer` runs one in a background thread of the same process (tests, and an online
// game that finds no server answering).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/boards/leaderboard_store.hpp"
#include "engine/net/board_desk.hpp"
#include "engine/net/room_service.hpp"
#include "engine/net/shared_lobby.hpp"

namespace engine {

// The most peers one ENet host can serve (its peer ids have 12 bits).
constexpr int kMaxServerPeers = 4095;

// The peer count that fits this machine: the memory a peer may tie up in buffers (its waiting
// data, at most 256 kB) times the peers stays within a quarter of the physical memory, and ENet's
// own ceiling holds.
int defaultMaxPeers();

struct ServerConfig {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = kDefaultServerPort;  // 0 picks a free port
  int maxPeers = defaultMaxPeers();         // 1..kMaxServerPeers
  int peerTimeoutMs = 3000;                 // a silent peer is dropped after this
  RoomServiceConfig rooms;
  // The leaderboards this server files runs in and answers from (null: none). Used on the
  // server's thread only; it must outlive the server.
  LeaderboardStore* boards = nullptr;
  BoardLimits boardLimits;
  // Several servers, one lobby: the rooms are shared through Redis. An empty public address
  // is the bind address and port (which must then not be 0.0.0.0).
  std::optional<SharedLobbyConfig> sharedLobby;
};

struct ServerStats {
  int peers = 0;
  int rooms = 0;
  int versions = 0;
  int addresses = 0;
  RoomServiceCounters counters;
  BoardCounters boards;
  SharedLobbyStats lobby;                          // zero without a shared lobby
  std::uint64_t droppedConnectRequests = 0;        // from refused addresses, never answered
  std::uint64_t bytesSent = 0, bytesReceived = 0;  // ENet's counts, its own headers included
  std::uint64_t packetsSent = 0, packetsReceived = 0;
};

class RoomServer {
 public:
  explicit RoomServer(ServerConfig config = {});
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds the socket; false (with a log line) when the address is bad or the port is in use.
  bool start();
  bool running() const;
  std::uint16_t port() const;
  // Handles every pending datagram, waiting up to `timeoutMs` for the first.
  void serviceOnce(int timeoutMs);
  // Tells every peer it is disconnected and closes the socket.
  void stop();
  // A snapshot; may be called from any thread.
  ServerStats stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class EmbeddedServer {
 public:
  EmbeddedServer() = default;
  ~EmbeddedServer();
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  bool start(ServerConfig config = {});
  void stop();
  bool running() const { return thread_.joinable(); }
  std::uint16_t port() const { return port_; }
  ServerStats stats() const;

 private:
  std::unique_ptr<RoomServer> server_;
  std::thread thread_;
  std::atomic<bool> stopRequested_{false};
  std::uint16_t port_ = 0;
};

}  // namespace engine
