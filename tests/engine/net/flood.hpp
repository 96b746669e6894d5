#pragma once
// Hostile load for a room server on loopback, and the two things real players need from it while
// it lasts: a fresh client getting into a room, and a two-player match running to its result.
//
// Each simulated machine sends from a loopback address of its own (127.0.0.N; Linux routes the
// whole 127/8 block to the loopback interface), so per-address rules on the server see distinct
// sources. The hostile sources:
//   - a connection flood: one UDP socket asking for new connections at a fixed rate, completing
//     each handshake and never introducing itself;
//   - message flooders: peers that introduce themselves, join the lobby, then send control
//     messages, state records and remote calls at a fixed rate, reconnecting whenever dropped.
// Used by the flood soak test and by the flood benchmark.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/enet_support.hpp"
#include "engine/net/network_client.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/state_record.hpp"

namespace net_flood {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline std::string loopbackHost(int n) { return "127.0.0." + std::to_string(n); }

// An ENet host sending from `ip` on a free port, or null.
inline ENetHost* hostOn(const std::string& ip, std::size_t peers) {
  if (!engine::enet_support::initialise()) return nullptr;
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, ip.c_str()) != 0) return nullptr;
  address.port = 0;
  return enet_host_create(&address, peers, engine::kChannelCount, 0, 0);
}

inline ENetAddress serverAddress(std::uint16_t port) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  return address;
}

struct FloodPlan {
  std::uint16_t port = 0;
  std::string version = "flood";
  int connectsPerSecond = 0;  // from one socket on 127.0.0.2
  int flooders = 0;           // each on 127.0.0.(10 + i)
  int messagesPerSecond = 0;  // per flooder
};

struct FloodCounts {
  std::atomic<std::uint64_t> connectRequests{0}, connectsEstablished{0};
  // Sessions: connections the server welcomed; drops: welcomed sessions it ended.
  std::atomic<std::uint64_t> messagesSent{0}, flooderSessions{0}, flooderDrops{0};
};

// Runs the plan on threads of its own until stopped (or destroyed).
class Flood {
 public:
  explicit Flood(FloodPlan plan) : plan_(std::move(plan)) {}
  ~Flood() { stop(); }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  void start() {
    stop_ = false;
    if (plan_.connectsPerSecond > 0) threads_.emplace_back([this] { connectFlood(); });
    for (int i = 0; i < plan_.flooders; ++i) threads_.emplace_back([this, i] { messageFlood(i); });
  }
  void stop() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  const FloodCounts& counts() const { return counts_; }

 private:
  void connectFlood() {
    constexpr std::size_t kSlots = 1200;
    ENetHost* host = hostOn(loopbackHost(2), kSlots);
    if (!host) return;
    ENetAddress to = serverAddress(plan_.port);
    std::deque<ENetPeer*> live;  // oldest first
    const auto tick = 10ms;
    const double perTick = plan_.connectsPerSecond * 0.01;
    double owed = 0;
    auto next = Clock::now();
    while (!stop_) {
      owed += perTick;
      for (; owed >= 1; owed -= 1) {
        ENetPeer* peer = enet_host_connect(host, &to, engine::kChannelCount, 0);
        if (!peer && !live.empty()) {
          // Every slot is taken: forget the oldest without a word, as a spoofing sender would.
          enet_peer_reset(live.front());
          live.pop_front();
          peer = enet_host_connect(host, &to, engine::kChannelCount, 0);
        }
        if (!peer) continue;
        std::erase(live, peer);
        live.push_back(peer);
        ++counts_.connectRequests;
      }
      ENetEvent e;
      while (enet_host_service(host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) ++counts_.connectsEstablished;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) std::erase(live, e.peer);
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
      next += tick;
      std::this_thread::sleep_until(next);
    }
    enet_host_destroy(host);
  }

  // Control messages go reliably, as a client sends them (the server acknowledges each);
  // state records unreliably.
  static void sendRaw(ENetPeer* peer, const engine::Message& m) {
    auto bytes = engine::encodeMessage(m);
    const bool state = std::holds_alternative<engine::msg::State>(m);
    ENetPacket* p =
        enet_packet_create(bytes.data(), bytes.size(), state ? 0 : ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, state ? engine::kStateChannel : engine::kControlChannel, p) != 0)
      enet_packet_destroy(p);
  }

  void messageFlood(int index) {
    ENetHost* host = hostOn(loopbackHost(10 + index), 1);
    if (!host) return;
    ENetAddress to = serverAddress(plan_.port);
    engine::StateWriter w;
    w.writePosition({1, 2, 3});
    const std::vector<std::uint8_t> record = w.encode();
    ENetPeer* peer = nullptr;
    bool connected = false, welcomed = false;
    const auto tick = 1ms;
    const double perTick = plan_.messagesPerSecond * 0.001;
    double owed = 0;
    std::uint64_t n = 0;
    auto next = Clock::now();
    while (!stop_) {
      if (!peer) {
        peer = enet_host_connect(host, &to, engine::kChannelCount, 0);
        connected = false;
      }
      ENetEvent e;
      while (peer && enet_host_service(host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          connected = true;
          welcomed = false;
          auto hello = engine::encodeMessage(engine::msg::Hello{
              engine::kProtocolRevision, plan_.version, "flood" + std::to_string(index)});
          enet_peer_send(peer, engine::kControlChannel,
                         enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
          sendRaw(peer, engine::msg::JoinLobby{});
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          if (welcomed) ++counts_.flooderDrops;
          peer = nullptr;
          connected = welcomed = false;
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          auto m = engine::decodeMessage({e.packet->data, e.packet->dataLength});
          if (m && std::holds_alternative<engine::msg::Welcome>(*m) && !welcomed) {
            welcomed = true;
            ++counts_.flooderSessions;
          }
          enet_packet_destroy(e.packet);
        }
      }
      if (connected) {
        owed += perTick;
        for (; owed >= 1; owed -= 1, ++n) {
          switch (n % 4) {
            case 0: sendRaw(peer, engine::msg::JoinLobby{}); break;
            case 1:
              sendRaw(peer, engine::msg::SetNickname{"flood" + std::to_string(n % 97)});
              break;
            case 2: sendRaw(peer, engine::msg::State{1001, record}); break;
            default: sendRaw(peer, engine::msg::RemoteCall{0, "winGame"}); break;
          }
          ++counts_.messagesSent;
          enet_host_flush(host);  // one datagram each: the server pays per datagram
        }
      } else {
        owed = 0;
      }
      next += tick;
      if (next < Clock::now()) next = Clock::now();  // a stalled thread does not burst
      std::this_thread::sleep_until(next);
    }
    if (peer) enet_peer_reset(peer);
    enet_host_destroy(host);
  }

  FloodPlan plan_;
  FloodCounts counts_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// A client of the test with the notifications it needs.
struct Player : engine::NetworkListener, engine::StateObserver {
  engine::NetworkClient client;
  bool connected = false, joined = false, gone = false;
  int entered = 0, records = 0, writes = 0;
  std::vector<std::string> calls;

  Player() {
    client.addListener(this);
    client.setAllowedRemoteCalls({"challengeStarted", "winGame", "looseGame"});
    client.setAllowedTemplates({"Vehicles/Saleen"});
  }
  ~Player() override { client.removeListener(this); }
  void onConnectedToMaster() override { connected = true; }
  void onJoinedRoom() override { joined = true; }
  void onPlayerEnteredRoom(const engine::NetPlayer&) override { ++entered; }
  void onDisconnected() override { gone = true; }
  void onRemoteCall(const engine::RemoteCallEvent& c) override { calls.push_back(c.name); }
  void onObjectInstantiated(const engine::NetObject& o) override {
    client.attachObserver(o.viewId, this);
  }
  bool writeState(engine::StateWriter& w) override {
    ++writes;
    w.writeUnit(0.1f);
    w.writeUnit(1);
    w.writeUnit(0);
    w.writeUnit(0);
    w.writePosition({static_cast<float>(writes), 1, 0});
    w.writeQuat(engine::Quat::identity());
    w.writeVelocity({25, 0, 0});
    w.writeVelocity({0, 0, 0});
    return true;
  }
  void readState(engine::StateReader&) override { ++records; }
  bool called(const std::string& name) const {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
};

template <class Done>
bool serviceUntil(std::vector<Player*> players, Done done, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    for (Player* p : players) p->client.service();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

inline void leave(std::vector<Player*> players) {
  for (Player* p : players) p->client.disconnect();
  serviceUntil(
      players,
      [&] {
        return std::all_of(players.begin(), players.end(), [](Player* p) {
          return p->client.state() == engine::ClientState::Disconnected;
        });
      },
      2000ms);
}

// A fresh client: milliseconds from connect() until it is inside a room it created, or a negative
// value when it did not get there within `timeout`.
inline double timeIntoRoom(const std::string& address, const std::string& version,
                           const std::string& room, std::chrono::milliseconds timeout = 5000ms) {
  Player p;
  const auto start = Clock::now();
  if (!p.client.connect(version, address)) return -1;
  bool ok = serviceUntil(
                {&p}, [&] { return p.connected || p.gone; }, timeout) &&
            p.connected && p.client.joinLobby() && p.client.createRoom(room, {2, true, false}) &&
            serviceUntil(
                {&p}, [&] { return p.joined || p.gone; },
                std::chrono::duration_cast<std::chrono::milliseconds>(timeout -
                                                                      (Clock::now() - start))) &&
            p.joined;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  leave({&p});
  return ok ? ms : -1;
}

// Two players meet in `room`, both stream their car for `streamFor`, the race starts and the
// first wins: true when every step arrived on both sides.
inline bool playMatch(const std::string& address, const std::string& version,
                      const std::string& room, std::chrono::milliseconds streamFor = 1000ms) {
  Player a, b;
  const auto wait = 5000ms;
  if (!a.client.connect(version, address) || !b.client.connect(version, address)) return false;
  bool ok =
      serviceUntil(
          {&a, &b}, [&] { return (a.connected || a.gone) && (b.connected || b.gone); }, wait) &&
      a.connected && b.connected && a.client.joinLobby() &&
      a.client.createRoom(room, {2, true, true}) &&
      serviceUntil(
          {&a, &b}, [&] { return a.joined; }, wait) &&
      b.client.joinRoom(room) &&
      serviceUntil(
          {&a, &b}, [&] { return b.joined && a.entered == 1; }, wait);
  if (ok) {
    for (Player* p : {&a, &b}) {
      const int view = p->client.instantiate("Vehicles/Saleen", {}, engine::Quat::identity());
      p->client.attachObserver(view, p);
    }
    ok = a.client.remoteCall("challengeStarted") &&
         serviceUntil(
             {&a, &b}, [&] { return b.called("challengeStarted"); }, wait);
    serviceUntil(
        {&a, &b}, [] { return false; }, streamFor);
    ok = ok && a.records > 0 && b.records > 0 && a.client.remoteCall("winGame") &&
         serviceUntil(
             {&a, &b}, [&] { return b.called("winGame"); }, wait) &&
         b.client.remoteCall("looseGame") &&
         serviceUntil(
             {&a, &b}, [&] { return a.called("looseGame"); }, wait);
  }
  leave({&a, &b});
  return ok;
}

// Percentile `q` (0..1) of `values` (nearest rank); 0 when empty.
inline double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t rank = static_cast<std::size_t>(q * static_cast<double>(values.size()) + 0.999999);
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace net_flood
