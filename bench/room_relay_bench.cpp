// One room-server core under many two-player rooms: the server runs in a process of its own,
// pinned to one core, and load threads of this program play both players of every room over
// loopback (connect, Hello, one makes the room and the other joins, each creates its car), then
// stream each car as the game does (25 records a second, three a packet). Every record carries the
// time it was written, so the other player measures the relay latency: writer to server to
// reader. Prints p50, p99 and the largest latency, the share of frames that arrived, and the
// server core's load, first for a floor of a few rooms, then for the full count.
//
//   room_relay_bench [--rooms 2000] [--floor-rooms 100] [--seconds 20] [--server-core 10]
//                    [--load-threads 4] [--rate 25] [--packing 3]
//
// The load comes from a few loopback addresses, so the bench lifts the per-address limits that
// stop one address from filling the server (real players come from addresses of their own).
#include <enet/enet.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/enet_support.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/room_server.hpp"
#include "engine/net/state_record.hpp"
#include "engine/platform/log.hpp"

using namespace engine;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Options {
  int rooms = 2000, floorRooms = 100, seconds = 20, serverCore = 10, loadThreads = 4;
  int rate = 25, packing = 3;
};

// Milliseconds on a clock shared by every load thread, wrapped so a float keeps 0.01 ms.
constexpr double kWrapMs = 100000;
const Clock::time_point kEpoch = Clock::now();
double nowMs() { return std::chrono::duration<double, std::milli>(Clock::now() - kEpoch).count(); }

struct ServerProcess {
  pid_t pid = -1;
  std::uint16_t port = 0;
  ServerProcess(int core, int peers) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(core, &set);
      sched_setaffinity(0, sizeof set, &set);
      ServerConfig config;
      config.port = 0;
      config.maxPeers = std::min(peers, kMaxServerPeers);
      config.rooms.maxRooms = kMaxServerPeers;
      config.rooms.maxPeersPerAddress = kMaxServerPeers;
      config.rooms.maxRoomsPerAddress = kMaxServerPeers;
      config.rooms.allowedTemplates = {"Vehicles/Saleen"};
      config.rooms.allowedRemoteCalls = {"challengeStarted", "winGame", "looseGame"};
      RoomServer server(config);
      std::uint16_t p = server.start() ? server.port() : 0;
      if (write(fds[1], &p, sizeof p) != sizeof p) _exit(1);
      while (true) server.serviceOnce(5);
    }
    close(fds[1]);
    if (read(fds[0], &port, sizeof port) != sizeof port) port = 0;
    close(fds[0]);
  }
  ~ServerProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  double cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
};

void sendTo(ENetPeer* peer, const Message& m) {
  if (!enet_support::send(peer, m)) std::fprintf(stderr, "room_relay_bench: a send failed\n");
}

// The car's record, its first value the time it was written.
StateWriter carRecord(double writtenMs, float t) {
  StateWriter w;
  w.writeFloat(static_cast<float>(std::fmod(writtenMs, kWrapMs)));
  w.writeUnit(0.2f);
  w.writeUnit(1);
  w.writeUnit(0);
  w.writeUnit(0);
  w.writePosition({100 + 30 * t, 1.2f, -40 + t});
  w.writeQuat(Quat::euler(0, t * 10, 0));
  w.writeVelocity({30, 0.1f, 1});
  w.writeVelocity({0, 0.2f, 0});
  return w;
}

struct Player {
  ENetPeer* peer = nullptr;
  bool welcomed = false, joinAsked = false, inRoom = false, carMade = false;
  int playerId = 0;
  double nextSend = 0;
  std::vector<StateWriter> pending;
};

struct Shared {
  std::atomic<int> ready{0};  // rooms with both cars made
  std::atomic<bool> measuring{false}, stop{false};
  std::mutex mutex;
  std::vector<double> latencies;  // ms, over the measured window
  std::uint64_t framesSent = 0, framesReceived = 0;
};

// Plays both players of `rooms` rooms from its own loopback address.
void loadThread(int index, int rooms, std::uint16_t port, const Options& o, Shared& shared) {
  ENetAddress local{};
  enet_address_set_host_ip(&local, ("127.0.1." + std::to_string(10 + index)).c_str());
  ENetHost* host =
      enet_host_create(&local, static_cast<std::size_t>(rooms) * 2, kChannelCount, 0, 0);
  if (!host) {
    std::fprintf(stderr, "room_relay_bench: no load host %d\n", index);
    return;
  }
  ENetAddress server{};
  enet_address_set_host_ip(&server, "127.0.0.1");
  server.port = port;
  std::vector<Player> players(static_cast<std::size_t>(rooms) * 2);
  // Players arrive at a few hundred a second a thread, not all in one burst.
  std::size_t connecting = 0;
  auto roomName = [&](std::size_t i) {
    return "bench" + std::to_string(index) + "-" + std::to_string(i / 2);
  };
  std::vector<double> latencies;
  std::uint64_t sent = 0, received = 0;
  const double interval = 1000.0 / o.rate;
  float t = 0;
  while (!shared.stop) {
    for (int k = 0; k < 1 && connecting < players.size(); ++k, ++connecting) {
      players[connecting].peer = enet_host_connect(host, &server, kChannelCount, 0);
      players[connecting].peer->data = reinterpret_cast<void*>(connecting);
    }
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0) {
      const auto i = reinterpret_cast<std::size_t>(e.peer->data);
      Player& p = players[i];
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        enet_support::configurePeer(e.peer, 10000);
        sendTo(e.peer, msg::Hello{kProtocolRevision, "bench", "p" + std::to_string(i)});
      } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        auto m = decodeMessage(enet_support::bytes(e.packet));
        enet_packet_destroy(e.packet);
        if (!m) continue;
        if (std::holds_alternative<msg::Welcome>(*m)) {
          p.welcomed = true;
          if (i % 2 == 0) sendTo(p.peer, msg::CreateRoom{roomName(i), 2, true, false});
        } else if (auto* joined = std::get_if<msg::RoomJoined>(&*m)) {
          p.inRoom = true;
          p.playerId = joined->localId;
          if (joined->players.size() == 2) {
            // The joiner is in: both make their cars.
            for (std::size_t k : {i - i % 2, i - i % 2 + 1}) {
              Player& q = players[k];
              sendTo(q.peer, msg::Instantiate{q.playerId * kViewIdsPerPlayer + 1,
                                              "Vehicles/Saleen",
                                              {},
                                              Quat::identity(),
                                              0});
              q.carMade = true;
              q.nextSend = nowMs() + interval * static_cast<double>(k % 7) / 7.0;
            }
            ++shared.ready;
          }
        } else if (auto* state = std::get_if<msg::StateFrom>(&*m)) {
          auto records = parseStateFrame(state->frame);
          if (!records || !shared.measuring) continue;
          const double written = records->back().readFloat();
          double ms = std::fmod(nowMs(), kWrapMs) - written;
          if (ms < 0) ms += kWrapMs;
          latencies.push_back(ms);
          ++received;
        }
      } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
        std::fprintf(stderr, "room_relay_bench: player %zu was disconnected\n", i);
        p = Player{};
      }
    }
    // A welcomed joiner whose room exists by now.
    for (std::size_t i = 1; i < players.size(); i += 2)
      if (players[i].welcomed && !players[i].joinAsked && players[i - 1].inRoom) {
        sendTo(players[i].peer, msg::JoinRoom{roomName(i)});
        players[i].joinAsked = true;
      }
    const double now = nowMs();
    t += 0.001f;
    for (Player& p : players) {
      if (!p.carMade || now < p.nextSend) continue;
      p.nextSend += interval;
      if (p.nextSend < now) p.nextSend = now + interval;
      p.pending.push_back(carRecord(now, t));
      if (static_cast<int>(p.pending.size()) < o.packing) continue;
      auto frame = encodeStateFrame(p.pending);
      p.pending.clear();
      sendTo(p.peer, msg::State{p.playerId * kViewIdsPerPlayer + 1, std::move(frame)});
      if (shared.measuring) ++sent;
    }
    enet_host_flush(host);
    std::this_thread::sleep_for(1ms);
  }
  std::lock_guard lock(shared.mutex);
  shared.latencies.insert(shared.latencies.end(), latencies.begin(), latencies.end());
  shared.framesSent += sent;
  shared.framesReceived += received;
  enet_host_destroy(host);
}

double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

bool run(int rooms, const Options& o) {
  ServerProcess server(o.serverCore, rooms * 2 + 16);
  if (server.port == 0) {
    std::fprintf(stderr, "room_relay_bench: the server did not start\n");
    return false;
  }
  Shared shared;
  std::vector<std::thread> threads;
  const int perThread = (rooms + o.loadThreads - 1) / o.loadThreads;
  for (int i = 0, left = rooms; i < o.loadThreads && left > 0; ++i, left -= perThread)
    threads.emplace_back(loadThread, i, std::min(perThread, left), server.port, std::cref(o),
                         std::ref(shared));
  const auto deadline = Clock::now() + 60s;
  while (shared.ready < rooms && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
  const int ready = shared.ready;
  std::this_thread::sleep_for(2s);  // every car streaming
  const double cpu0 = server.cpuSeconds();
  const auto t0 = Clock::now();
  shared.measuring = true;
  std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
  shared.measuring = false;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = server.cpuSeconds() - cpu0;
  std::this_thread::sleep_for(200ms);  // frames in flight
  shared.stop = true;
  for (auto& t : threads) t.join();
  std::vector<double>& l = shared.latencies;
  const double p50 = percentile(l, 0.5), p99 = percentile(l, 0.99);
  const double worst = l.empty() ? 0 : l.back();
  std::printf(
      "%5d rooms (%d ready): relay latency p50 %.2f ms, p99 %.2f ms, max %.1f ms over %zu frames "
      "(%.1f %% of those sent arrived); server core busy %.0f %%, %.0f frames relayed a second\n",
      rooms, ready, p50, p99, worst, l.size(),
      shared.framesSent ? 100.0 * static_cast<double>(shared.framesReceived) /
                              static_cast<double>(shared.framesSent)
                        : 0.0,
      100 * cpu / wall, static_cast<double>(shared.framesReceived) / wall);
  std::fflush(stdout);
  return ready == rooms;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--rooms")
      o.rooms = value;
    else if (flag == "--floor-rooms")
      o.floorRooms = value;
    else if (flag == "--seconds")
      o.seconds = value;
    else if (flag == "--server-core")
      o.serverCore = value;
    else if (flag == "--load-threads")
      o.loadThreads = value;
    else if (flag == "--rate")
      o.rate = value;
    else if (flag == "--packing")
      o.packing = value;
    else {
      std::fprintf(stderr, "room_relay_bench: unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  if (o.rooms < 1 || o.rooms * 2 > kMaxServerPeers || o.loadThreads < 1 || o.rate < 1 ||
      o.packing < 1 || o.packing > kMaxFrameRecords || o.seconds < 1) {
    std::fprintf(stderr, "room_relay_bench: a value is out of range\n");
    return 2;
  }
  log::setQuiet(true);
  if (!enet_support::initialise()) return 1;
  std::printf("server pinned to core %d; %d load threads; %d records a second, %d a packet\n",
              o.serverCore, o.loadThreads, o.rate, o.packing);
  bool ok = o.floorRooms <= 0 || run(o.floorRooms, o);
  ok = run(o.rooms, o) && ok;
  return ok ? 0 : 1;
}
