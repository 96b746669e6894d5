#pragma once
// Helpers for the network tests: a client that records its notifications, a raw peer that speaks
// the protocol without the client's own checks (to play a misbehaving client), and pumping.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/enet_support.hpp"
#include "engine/net/network_client.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/room_server.hpp"

namespace net_test {

using namespace std::chrono_literals;

// What the tests' servers and clients allow: the names and templates of a two-car race.
inline std::vector<std::string> testRemoteCalls() {
  return {"challengeStarted", "winGame", "looseGame"};
}
inline std::vector<std::string> testTemplates() { return {"Vehicles/Saleen", "Vehicles/Nissan"}; }

// Services `clients` (and `extra`) every millisecond until `done` holds or `timeout` passes.
inline bool pumpUntil(const std::function<void()>& service, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = 5000ms) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    service();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  service();
  return done();
}

// A NetworkClient with a listener that keeps every notification as a line ("joined",
// "joinFailed 32765", "entered 2", "call winGame from 1", ...).
struct RecordingClient : engine::NetworkListener {
  engine::NetworkClient client;
  std::vector<std::string> events;
  std::vector<engine::NetObject> instantiated;
  std::vector<int> removed;
  std::vector<engine::ConnectFailure> failures;
  int records = 0;
  std::vector<engine::StateReader> lastRecords;

  RecordingClient() {
    client.addListener(this);
    client.setAllowedRemoteCalls(testRemoteCalls());
    client.setAllowedTemplates(testTemplates());
  }
  ~RecordingClient() override { client.removeListener(this); }

  void onConnectedToMaster() override { events.push_back("connected"); }
  void onJoinedLobby() override { events.push_back("lobby"); }
  void onRoomListUpdate() override { events.push_back("roomList"); }
  void onCreatedRoom() override { events.push_back("created"); }
  void onCreateRoomFailed(std::uint16_t code, const std::string&) override {
    events.push_back("createFailed " + std::to_string(code));
  }
  void onJoinedRoom() override { events.push_back("joined"); }
  void onJoinRoomFailed(std::uint16_t code, const std::string&) override {
    events.push_back("joinFailed " + std::to_string(code));
  }
  void onPlayerEnteredRoom(const engine::NetPlayer& p) override {
    events.push_back("entered " + std::to_string(p.id));
  }
  void onPlayerLeftRoom(const engine::NetPlayer& p) override {
    events.push_back("left " + std::to_string(p.id));
  }
  void onPlayerPropertiesUpdate(const engine::NetPlayer& p) override {
    events.push_back("props " + std::to_string(p.id));
  }
  void onDisconnected() override { events.push_back("disconnected"); }
  void onConnectFailed(const engine::ConnectFailure& f) override {
    events.push_back("connectFailed " + std::to_string(f.attempt));
    failures.push_back(f);
  }
  void onRemoteCall(const engine::RemoteCallEvent& c) override {
    events.push_back("call " + c.name + " from " + std::to_string(c.senderId));
  }
  void onObjectInstantiated(const engine::NetObject& o) override {
    events.push_back("instantiated " + std::to_string(o.viewId));
    instantiated.push_back(o);
  }
  void onObjectRemoved(int viewId) override {
    events.push_back("removed " + std::to_string(viewId));
    removed.push_back(viewId);
  }
  void onStateRecord(int, engine::StateReader r) override {
    ++records;
    lastRecords.push_back(r);
  }

  bool has(const std::string& e) const {
    for (const auto& x : events)
      if (x == e) return true;
    return false;
  }
  int count(const std::string& e) const {
    int n = 0;
    for (const auto& x : events) n += x == e;
    return n;
  }
  // The index of the first event equal to `e`, or -1.
  int indexOf(const std::string& e) const {
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i] == e) return static_cast<int>(i);
    return -1;
  }
};

// A peer speaking the wire protocol directly, bypassing every check of NetworkClient.
class RawPeer {
 public:
  RawPeer() = default;
  ~RawPeer() {
    if (host_) enet_host_destroy(host_);
  }

  // `from`: the loopback address to send from (empty: any), to play another machine.
  bool connect(std::uint16_t port, const std::string& from = {}) {
    if (!engine::enet_support::initialise()) return false;
    ENetAddress local{};
    if (!from.empty()) enet_address_set_host_ip(&local, from.c_str());
    host_ = enet_host_create(from.empty() ? nullptr : &local, 1, engine::kChannelCount, 0, 0);
    if (!host_) return false;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    peer_ = enet_host_connect(host_, &address, engine::kChannelCount, 0);
    if (!peer_) return false;
    return pumpUntil([&] { service(); }, [&] { return connected_; }, 3000ms);
  }

  void send(const engine::Message& m) {
    auto bytes = engine::encodeMessage(m);
    sendBytes(bytes, std::holds_alternative<engine::msg::State>(m) ? engine::kStateChannel
                                                                   : engine::kControlChannel);
  }
  void sendBytes(const std::vector<std::uint8_t>& bytes, std::uint8_t channel) {
    ENetPacket* p =
        enet_packet_create(bytes.data(), bytes.size(),
                           channel == engine::kStateChannel ? 0 : ENET_PACKET_FLAG_RELIABLE);
    enet_peer_send(peer_, channel, p);
    enet_host_flush(host_);
  }

  void service() {
    if (!host_) return;
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected_ = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        if (auto m = engine::decodeMessage({e.packet->data, e.packet->dataLength}))
          received.push_back(*m);
        enet_packet_destroy(e.packet);
      }
    }
  }

  template <class T>
  const T* last() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (auto* x = std::get_if<T>(&*it)) return x;
    return nullptr;
  }

  // Vanishes without a word, as a crashed program or a pulled cable would.
  void abandon() {
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
  }

  bool disconnected() const { return disconnected_; }
  std::vector<engine::Message> received;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  bool disconnected_ = false;
};

// Sends `count` random datagrams to 127.0.0.1:`port`, some of them with a plausible ENet header
// (peer id 0x0fff: connection requests).
inline void sendRandomDatagrams(std::uint16_t port, int count, unsigned seed) {
  int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (sock < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> buf(1500);
  for (int i = 0; i < count; ++i) {
    std::size_t n = 1 + rng() % (i % 10 == 0 ? buf.size() : 48);
    for (std::size_t k = 0; k < n; ++k) buf[k] = static_cast<std::uint8_t>(rng());
    if (i % 3 == 0 && n > 4) {
      buf[0] = 0x0f;
      buf[1] = 0xff;
    }
    ::sendto(sock, buf.data(), n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (i % 2000 == 0) std::this_thread::sleep_for(1ms);  // let the server keep up a little
  }
  ::close(sock);
}

inline engine::ServerConfig testServerConfig() {
  engine::ServerConfig config;
  config.port = 0;  // a free port
  config.maxPeers = 256;
  config.rooms.allowedRemoteCalls = testRemoteCalls();
  config.rooms.allowedTemplates = testTemplates();
  return config;
}

}  // namespace net_test
