#include "engine/net/room_server.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/net/enet_support.hpp"
#include "engine/net/network_types.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/monotonic_clock.hpp"

namespace engine {

namespace {
// Events handled per serviceOnce, so a flood cannot starve the caller.
constexpr int kMaxEventsPerService = 4096;
// The server's socket buffers. Its datagrams come in bursts (a crowd connecting at once, a
// stall of the loop while every room streams), and ENet's own 256 kB receive buffer holds only a
// few hundred of them; the kernel caps what is asked for at its own limit.
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

// A pass of serviceOnce reads the socket once and flushes once, which walks every peer slot three
// times whatever it reads. A pass over this many events marks the server busy: the next one lets
// datagrams gather for kGatherTime first, so that its walks serve a batch rather than one or
// two datagrams. A relayed record waits at most that much longer; a quiet server answers each
// datagram at once.
constexpr int kBusyEvents = 4;
constexpr auto kGatherTime = std::chrono::microseconds(100);
}  // namespace

// With exactly 4 GiB of memory, a quarter is 1 GiB, which at 256 KiB a peer gives 4096 and is
// clamped to 4095. With 1 GiB the result is 1024, the same number used when the system does not
// report its memory.
int defaultMaxPeers() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 1024;
  const double quarter = static_cast<double>(pages) * static_cast<double>(pageSize) / 4;
  const double perPeer = 256.0 * 1024;
  return std::clamp(static_cast<int>(quarter / perPeer), 64, kMaxServerPeers);
}

struct RoomServer::Impl {
  // The servers of this process by host, for ENet's datagram hook (which has no context of its
  // own); each host is serviced by one thread, so the hook runs on its server's thread.
  static std::mutex registryMutex;
  // Hold registryMutex while using the map: servers on different threads may start, stop and look
  // themselves up at the same time.
  static std::unordered_map<const ENetHost*, Impl*>& registry() {
    static std::unordered_map<const ENetHost*, Impl*> map;
    return map;
  }

  // Connection requests from an address being refused are dropped before ENet answers them: a
  // refused flooder gets no handshake to repeat, and costs a look-up per datagram.
  static int ENET_CALLBACK dropRefusedConnects(ENetHost* host, ENetEvent*) {
    if (host->receivedDataLength < 2) return 0;
    const auto word =
        static_cast<enet_uint16>((host->receivedData[0] << 8) | host->receivedData[1]);
    const auto peerId = static_cast<enet_uint16>(
        word & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
    Impl* s = nullptr;
    {
      std::lock_guard lock(registryMutex);
      auto it = registry().find(host);
      if (it != registry().end()) s = it->second;
    }
    if (!s || !s->service->refusing(host->receivedAddress.host, monotonicSeconds())) return 0;
    ++s->droppedConnects;
    return 1;
  }

  ServerConfig config;
  std::uint64_t droppedConnects = 0;
  ENetHost* host = nullptr;
  std::uint16_t port = 0;
  std::unique_ptr<RoomService> service;
  std::unique_ptr<BoardDesk> desk;
  std::unique_ptr<SharedLobby> lobby;
  std::unordered_map<ClientId, ENetPeer*> peers;  // admitted by the service
  std::unordered_set<ClientId> closing;           // being disconnected: nothing they send counts
  ClientId nextId = 1;
  mutable std::mutex statsMutex;
  ServerStats snapshot;
  bool busy = false;  // the last pass handled kBusyEvents or more

  ENetPeer* peer(ClientId id) {
    auto it = peers.find(id);
    return it == peers.end() ? nullptr : it->second;
  }

  // The id is stored in the pointer value itself; nothing is allocated, and the pointer must not
  // be followed.
  static ClientId idOf(const ENetPeer* p) {
    return static_cast<ClientId>(reinterpret_cast<std::uintptr_t>(p->data));
  }

  void handle(const ENetEvent& event, double now) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        ClientId id = nextId++;
        if (nextId == 0) nextId = 1;
        event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        enet_support::configurePeer(event.peer, config.peerTimeoutMs);
        std::string why;
        // A refused client goes into `closing` but not into `peers`, so its later disconnect event
        // does not reach the service or the desk.
        if (!service->connected(id, event.peer->address.host, now, &why)) {
          // Told why, then let go; the service holds nothing for it.
          enet_support::send(event.peer, msg::Refused{netcode::kServerFull, why});
          enet_peer_disconnect_later(event.peer, 0);
          closing.insert(id);
          break;
        }
        peers[id] = event.peer;
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        ClientId id = idOf(event.peer);
        // A kicked client stays in `peers` until its disconnect event, so both sets have to be
        // asked.
        if (peers.contains(id) && !closing.contains(id)) {
          if (auto m = decodeMessage(enet_support::bytes(event.packet))) {
            // Board messages go to the desk, but only from a client that has completed its Hello.
            // Before that they count as invalid, like data that cannot be decoded.
            if (!isBoardMessage(*m))
              service->handle(id, *m, now);
            else if (service->welcomed(id))
              desk->handle(id, *m, now);
            else
              service->invalid(id, now);
          } else {
            service->invalid(id, now);
          }
        }
        // ENet hands a received packet over to the program, so it is destroyed here whether or not
        // it was used.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        ClientId id = idOf(event.peer);
        closing.erase(id);
        // Erasing returns 0 for a client that was refused on connecting, and then there is nothing
        // to tell the service or the desk.
        if (peers.erase(id)) {
          service->disconnected(id);
          desk->disconnected(id);
        }
        event.peer->data = nullptr;
        break;
      }
      default: break;
    }
  }

  // A dropped peer. Gracefully: what was queued for it (a refusal) is delivered, then the
  // disconnect. At once: the disconnect goes out now and ENet discards whatever else the peer
  // sends until it is acknowledged.
  void kick(ClientId id, bool graceful) {
    ENetPeer* p = peer(id);
    if (!p) return;
    // The entry in `peers` is left alone: this runs inside calls of the service, which still hold
    // a reference to the client. Its removal waits for the disconnect event.
    closing.insert(id);
    if (graceful)
      enet_peer_disconnect_later(p, 0);
    else
      enet_peer_disconnect(p, 0);
  }

  bool joinSharedLobby() {
    SharedLobbyConfig lobbyConfig = *config.sharedLobby;
    if (lobbyConfig.publicAddress.empty()) {
      if (config.bindAddress == "0.0.0.0") {
        log::error(
            "room server: bound to every address, it needs a public address for the shared "
            "lobby");
        return false;
      }
      lobbyConfig.publicAddress = config.bindAddress + ":" + std::to_string(port);
    }
    if (!parseServerAddress(lobbyConfig.publicAddress) ||
        lobbyConfig.publicAddress.size() > kMaxServerAddressLength) {
      log::error("room server: bad public address " + lobbyConfig.publicAddress);
      return false;
    }
    lobby = std::make_unique<SharedLobby>(std::move(lobbyConfig));
    lobby->start();
    log::info("room server: sharing its lobby through Redis " + lobby->config().redis.text() +
              " as " + lobby->config().publicAddress);
    return true;
  }

  // The rooms go to the other servers, and theirs come in for the lobby list.
  void shareRooms() {
    if (!lobby) return;
    if (auto remote = lobby->takeUpdate()) service->setRemoteRooms(std::move(remote));
    if (service->takeRoomsChanged()) lobby->publish(service->sharedRooms());
  }

  void updateSnapshot() {
    std::lock_guard lock(statsMutex);
    snapshot.peers = service->clientCount();
    snapshot.rooms = service->roomCount();
    snapshot.versions = service->versionCount();
    snapshot.addresses = service->addressCount();
    snapshot.counters = service->counters();
    snapshot.boards = desk->counters();
    if (lobby) snapshot.lobby = lobby->stats();
    snapshot.droppedConnectRequests = droppedConnects;
    if (host) {
      snapshot.bytesSent = host->totalSentData;
      snapshot.bytesReceived = host->totalReceivedData;
      snapshot.packetsSent = host->totalSentPackets;
      snapshot.packetsReceived = host->totalReceivedPackets;
    }
  }
};

std::mutex RoomServer::Impl::registryMutex;

RoomServer::RoomServer(ServerConfig config) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
}

RoomServer::~RoomServer() { stop(); }

bool RoomServer::start() {
  Impl& s = *impl_;
  if (s.host) return true;
  if (!enet_support::initialise()) return false;
  if (s.config.maxPeers < 1 || s.config.maxPeers > kMaxServerPeers) {
    log::error("room server: the peer limit must be 1.." + std::to_string(kMaxServerPeers) +
               " (got " + std::to_string(s.config.maxPeers) + ")");
    return false;
  }
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, s.config.bindAddress.c_str()) != 0) {
    log::error("room server: bad bind address " + s.config.bindAddress);
    return false;
  }
  address.port = s.config.port;
  s.host =
      enet_host_create(&address, static_cast<std::size_t>(s.config.maxPeers), kChannelCount, 0, 0);
  if (!s.host) {
    log::error("room server: cannot listen on " + s.config.bindAddress + ":" +
               std::to_string(s.config.port));
    return false;
  }
  enet_support::configureHost(s.host);
  enet_socket_set_option(s.host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
  enet_socket_set_option(s.host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
  // Connection requests beyond the per-address limit are turned away by ENet itself, before they
  // take a peer slot.
  s.host->duplicatePeers = static_cast<std::size_t>(std::max(1, s.config.rooms.maxPeersPerAddress));
  ENetAddress bound{};
  enet_socket_get_address(s.host->socket, &bound);
  s.port = bound.port;
  s.service = std::make_unique<RoomService>(
      s.config.rooms,
      [&s](ClientId id, const Message& m) {
        if (ENetPeer* p = s.peer(id)) enet_support::send(p, m);
      },
      [&s](ClientId id, bool graceful) { s.kick(id, graceful); });
  s.desk = std::make_unique<BoardDesk>(
      s.config.boardLimits, s.config.boards,
      [&s](ClientId id, const Message& m) {
        if (ENetPeer* p = s.peer(id)) enet_support::send(p, m);
      },
      [&s](ClientId id) { s.service->misbehaved(id, monotonicSeconds()); });
  {
    std::lock_guard lock(Impl::registryMutex);
    Impl::registry()[s.host] = &s;
  }
  s.host->intercept = &Impl::dropRefusedConnects;
  if (s.config.sharedLobby && !s.joinSharedLobby()) {
    stop();
    return false;
  }
  s.updateSnapshot();
  log::info("room server listening on " + s.config.bindAddress + ":" + std::to_string(s.port) +
            " for up to " + std::to_string(s.config.maxPeers) + " players");
  return true;
}

bool RoomServer::running() const { return impl_->host != nullptr; }

std::uint16_t RoomServer::port() const { return impl_->port; }

void RoomServer::serviceOnce(int timeoutMs) {
  Impl& s = *impl_;
  if (!s.host) return;
  if (s.busy) std::this_thread::sleep_for(kGatherTime);
  ENetEvent event;
  int handled = 0;
  int rc = enet_host_service(s.host, &event, static_cast<enet_uint32>(timeoutMs));
  const double now = monotonicSeconds();
  while (rc > 0) {
    s.handle(event, now);
    if (++handled >= kMaxEventsPerService) break;
    rc = enet_host_check_events(s.host, &event);  // what the one read brought; the next pass
  }                                               // reads what arrived meanwhile
  s.busy = handled >= kBusyEvents;
  s.service->expire(monotonicSeconds());
  s.shareRooms();
  s.service->flush();
  enet_host_flush(s.host);
  s.updateSnapshot();
}

void RoomServer::stop() {
  Impl& s = *impl_;
  if (!s.host) return;
  enet_host_flush(s.host);  // what is queued goes out before the disconnects
  for (ENetPeer* peer = s.host->peers; peer < &s.host->peers[s.host->peerCount]; ++peer)
    if (peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(peer, 0);
  s.peers.clear();
  s.closing.clear();
  {
    std::lock_guard lock(Impl::registryMutex);
    Impl::registry().erase(s.host);
  }
  enet_host_destroy(s.host);
  s.host = nullptr;
  s.lobby.reset();  // leaves the shared lobby at once
  s.service.reset();
  s.desk.reset();
  std::lock_guard lock(s.statsMutex);
  s.snapshot.peers = 0;
  s.snapshot.rooms = 0;
}

ServerStats RoomServer::stats() const {
  std::lock_guard lock(impl_->statsMutex);
  return impl_->snapshot;
}

EmbeddedServer::~EmbeddedServer() { stop(); }

// Does nothing and ignores `config` while the thread runs. The socket is opened on the caller's
// thread, so a failure shows in the return value and port_ is known before the thread begins.
bool EmbeddedServer::start(ServerConfig config) {
  if (thread_.joinable()) return true;
  server_ = std::make_unique<RoomServer>(std::move(config));
  if (!server_->start()) {
    server_.reset();
    return false;
  }
  port_ = server_->port();
  stopRequested_ = false;
  // From here the thread drives the server, including its stop(). The 5 ms wait limits how long an
  // idle server takes to notice a stop request.
  thread_ = std::thread([this] {
    while (!stopRequested_) server_->serviceOnce(5);
    server_->stop();
  });
  return true;
}

// A joined thread is no longer joinable, so a second call, such as the destructor's, returns at
// once. server_ is kept, so stats() still answers after the stop.
void EmbeddedServer::stop() {
  if (!thread_.joinable()) return;
  stopRequested_ = true;
  thread_.join();
}

ServerStats EmbeddedServer::stats() const { return server_ ? server_->stats() : ServerStats{}; }

}  // namespace engine
