// Room service benchmarks: the state record's codec, the traffic of one online player with
// every header counted, the room server's memory with 100 busy rooms, and the server under floods.
//   build/<dir>/bench/net_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/flood.hpp"
#include "engine/net/network_client.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/room_server.hpp"
#include "engine/net/state_record.hpp"
#include "engine/platform/log.hpp"

using namespace engine;

namespace {

// IPv4 and UDP headers, which ENet's byte counts leave out.
constexpr double kIpUdpHeaderBytes = 28;

// The car's record: four inputs, position, rotation, velocity, angular velocity.
void writeCar(StateWriter& w, float t) {
  w.writeUnit(0.3f);
  w.writeUnit(1.0f);
  w.writeUnit(0.0f);
  w.writeUnit(0.0f);
  // x moves 20 m per unit of t, in step with the 20 m/s velocity written below: t = 0.04 gives x =
  // 100.8 and z = -39.96. Successive records therefore differ, as a moving car's would.
  w.writePosition({100.0f + t * 20.0f, 1.2f, -40.0f + t});
  w.writeQuat(Quat::euler(1, t * 10.0f, 0.5f));
  w.writeVelocity({20.0f, 0.1f, 1.0f});
  w.writeVelocity({0.0f, 0.3f, 0.0f});
}

// Holds no received pose: readState decodes and drops the values, and only writeState changes t.
// One Car can therefore serve both as the sender for its own view and as the receiver for other
// views.
struct Car : StateObserver {
  float t = 0;
  bool writeState(StateWriter& w) override {
    // 0.04 s is the gap between records at 25 a second. The step is the same at other send rates,
    // so a record moves the car 0.8 m along x whatever the rate.
    t += 0.04f;
    writeCar(w, t);
    return true;
  }
  void readState(StateReader& r) override {
    // The decoded values have no other use, so DoNotOptimize keeps the compiler from dropping the
    // reads. They must follow the order in which writeCar wrote them.
    for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(r.readFloat());
    benchmark::DoNotOptimize(r.readVec3());
    benchmark::DoNotOptimize(r.readQuat());
  }
};

// A client that owns one streaming car in a room.
struct Player : NetworkListener {
  NetworkClient client;
  Car car;
  bool joined = false;
  int view = 0;
  // Registers this object's own address, and attachObserver is later given the address of car, so
  // a Player has to stay where it was built. That is why the vectors hold unique_ptr: they can
  // grow without moving a Player.
  Player() { client.addListener(this); }
  void onJoinedRoom() override { joined = true; }
  void onObjectInstantiated(const NetObject& o) override { client.attachObserver(o.viewId, &car); }
};

// Drives all clients in turn on the calling thread until done() holds or the time is up. It does
// not say which of the two ended it, so callers that care test their condition again. done() is
// checked before each round, so a condition that already holds costs no wait.
template <class F>
void pumpFor(std::vector<std::unique_ptr<Player>>& players, std::chrono::milliseconds time,
             F&& done) {
  auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end && !done()) {
    for (auto& p : players) p->client.service();
    // Leaves the processor to the server between rounds. At up to about 1000 rounds a second, the
    // clients are still serviced far more often than the 20 to 30 records a second they send.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Puts pairs of players into `rooms` rooms on the server at `address`, each with a car.
bool fillRooms(std::vector<std::unique_ptr<Player>>& players, const std::string& address, int rooms,
               int rate) {
  for (int r = 0; r < rooms; ++r) {
    for (int k = 0; k < 2; ++k) {
      auto p = std::make_unique<Player>();
      p->client.setSendRate(rate);
      p->client.connect("v1.2", address);
      players.push_back(std::move(p));
    }
  }
  // The connects were all started above and are awaited together, so the handshakes overlap and
  // 200 clients share one 10 s limit.
  pumpFor(players, std::chrono::seconds(10), [&] {
    for (auto& p : players)
      if (!p->client.isConnected()) return false;
    return true;
  });
  for (int r = 0; r < rooms; ++r) {
    // Room r takes two neighbouring players: r = 3 uses players 6 and 7.
    Player& a = *players[2 * r];
    Player& b = *players[2 * r + 1];
    std::string name = "Player" + std::to_string(r) + "-Desert";
    a.client.createRoom(name, {2, true, true});
    // The room has to exist before the second player can join it by name. pumpFor services every
    // player, not just this pair, so rooms filled earlier keep streaming while later ones are set
    // up.
    pumpFor(players, std::chrono::seconds(5), [&] { return a.joined; });
    b.client.joinRoom(name);
    pumpFor(players, std::chrono::seconds(5), [&] { return b.joined; });
    for (Player* p : {&a, &b}) {
      p->client.setScore(12);
      p->client.setCustomProperties(p->client.localPlayer().id, {{"spawn", 0}, {"car", 0}});
      p->view = p->client.instantiate("Vehicles/Saleen", {}, Quat::identity());
      p->client.attachObserver(p->view, &p->car);
    }
    // Gives up at the first room that fails. Otherwise each of the remaining rooms could spend two
    // further 5 s waits.
    if (!a.joined || !b.joined) return false;
  }
  return true;
}

void BM_StateRecordEncode(benchmark::State& state) {
  float t = 0;
  for (auto _ : state) {
    // A fresh writer for each pass, so that every encode covers exactly one record and the cost of
    // building it is included.
    StateWriter w;
    writeCar(w, t += 0.01f);
    benchmark::DoNotOptimize(w.encode());
  }
}
BENCHMARK(BM_StateRecordEncode);

void BM_StateMessageDecode(benchmark::State& state) {
  StateWriter w;
  writeCar(w, 1);
  // Built once, outside the loop, so that only decodeMessage is timed.
  auto bytes = encodeMessage(msg::StateFrom{1001, w.encode()});
  for (auto _ : state) {
    auto m = decodeMessage(bytes);
    benchmark::DoNotOptimize(m);
  }
  state.counters["messageBytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_StateMessageDecode);

// Two players race, each streaming its car at `rate` records a second for 5 s. Reports one
// player's bytes a second in each direction: ENet's counts (its headers included) and on the
// wire (plus IPv4 and UDP headers).
void BM_OnlinePlayerTraffic(benchmark::State& state) {
  int rate = static_cast<int>(state.range(0));
  log::setQuiet(true);
  for (auto _ : state) {
    EmbeddedServer server;
    ServerConfig config;
    // Port 0 lets the system pick a free port, so the address can only be built from server.port()
    // after start().
    config.port = 0;
    if (!server.start(config)) {
      state.SkipWithError("no server");
      return;
    }
    // Declared after the server and so destroyed before it: the clients go away while the server
    // still exists.
    std::vector<std::unique_ptr<Player>> players;
    if (!fillRooms(players, "127.0.0.1:" + std::to_string(server.port()), 1, rate)) {
      state.SkipWithError("room set-up failed");
      return;
    }
    // Only the room's creator is measured. The second player is there to supply the incoming
    // stream.
    Player& p = *players[0];
    pumpFor(players, std::chrono::milliseconds(500), [] { return false; });  // reach steady state
    // The counters are running totals, so the difference between two snapshots leaves out the
    // traffic of connecting, joining and instantiating.
    ClientStats s0 = p.client.stats();
    auto t0 = std::chrono::steady_clock::now();
    pumpFor(players, std::chrono::seconds(5), [] { return false; });
    // The rates divide by the time really spent, since pumpFor checks its deadline only between
    // rounds and can run slightly past 5 s.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ClientStats s1 = p.client.stats();
    double up = static_cast<double>(s1.bytesSent - s0.bytesSent) / seconds;
    double down = static_cast<double>(s1.bytesReceived - s0.bytesReceived) / seconds;
    double upPackets = static_cast<double>(s1.packetsSent - s0.packetsSent) / seconds;
    double downPackets = static_cast<double>(s1.packetsReceived - s0.packetsReceived) / seconds;
    state.counters["recordsSentPerSec"] =
        static_cast<double>(s1.statesSent - s0.statesSent) / seconds;
    state.counters["recordsRecvPerSec"] =
        static_cast<double>(s1.statesReceived - s0.statesReceived) / seconds;
    state.counters["upEnetBytesPerSec"] = up;
    state.counters["downEnetBytesPerSec"] = down;
    // Each packet carries its own 28 bytes of headers: 25 packets a second add 700 bytes a second
    // to ENet's figure.
    state.counters["upWireBytesPerSec"] = up + upPackets * kIpUdpHeaderBytes;
    state.counters["downWireBytesPerSec"] = down + downPackets * kIpUdpHeaderBytes;
    state.counters["upPacketsPerSec"] = upPackets;
  }
}
// One iteration already holds a fixed 5 s window, and a further one would overwrite the counters.
// Real time is used because the thread sleeps for much of the run.
BENCHMARK(BM_OnlinePlayerTraffic)
    ->Arg(20)
    ->Arg(25)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The room server as `velmorine serve` runs it, with a car template and the match's calls.
ServerConfig floodServerConfig() {
  ServerConfig config;
  config.port = 0;
  config.rooms.allowedRemoteCalls = {"challengeStarted", "winGame", "looseGame"};
  config.rooms.allowedTemplates = {"Vehicles/Saleen"};
  return config;
}

// Returns the number after a field of /proc/<pid>/status, or -1 if the process or the field is not
// found. The field name includes its colon: for "VmRSS:   12345 kB" the text after the colon goes
// to stol, which skips the blanks, stops at " kB" and gives 12345.
long residentKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// The room server in a process of its own with 100 rooms of two streaming players: its
// resident memory (the budget is 50 MB).
void BM_RoomServerMemory100Rooms(benchmark::State& state) {
  log::setQuiet(true);
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    // A separate process keeps the 200 clients' memory, which stays in the parent, out of the
    // server's figures.
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      ServerConfig config;
      config.port = 0;
      RoomServer server(config);
      std::uint16_t port = server.start() ? server.port() : 0;
      // _exit leaves without running the exit handlers or flushing the stdio buffers that the
      // child inherited from the benchmark.
      if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
      while (true) server.serviceOnce(5);
    }
    // With the parent's copy of the write end closed, the read below sees end of file if the child
    // dies before reporting its port, instead of blocking for good.
    close(fds[1]);
    std::uint16_t port = 0;
    if (read(fds[0], &port, sizeof port) != sizeof port || port == 0) {
      state.SkipWithError("server did not start");
      return;
    }
    close(fds[0]);
    long idleKb = residentKb(child, "VmRSS:");
    std::vector<std::unique_ptr<Player>> players;
    bool ok = fillRooms(players, "127.0.0.1:" + std::to_string(port), 100, 25);
    pumpFor(players, std::chrono::seconds(3), [] { return false; });
    // Both figures have to be read while the child lives. VmRSS is the memory resident now, VmHWM
    // the highest it has been.
    long busyKb = residentKb(child, "VmRSS:");
    long peakKb = residentKb(child, "VmHWM:");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!ok) {
      state.SkipWithError("room set-up failed");
      return;
    }
    state.counters["idleRssMB"] = idleKb / 1024.0;
    state.counters["rss100RoomsMB"] = busyKb / 1024.0;
    state.counters["peakRssMB"] = peakKb / 1024.0;
  }
}
BENCHMARK(BM_RoomServerMemory100Rooms)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// --- Floods ---------------------------------------------------------------------------------
// The room server in a process of its own under hostile load from this one (see
// tests/engine/net/flood.hpp): a fresh client's time into a room (p50, p99 and how many did not
// get in within 5 s), whether a real two-player match still completes, and the server's CPU
// share. The floor is the same figures without a flood, measured first in the same run.

struct ServerProcess {
  // Stays -1 if no child was made. Port 0 is the sign that the server is not up, whichever step
  // failed, and runFlood tests it.
  pid_t pid = -1;
  std::uint16_t port = 0;
  explicit ServerProcess(ServerConfig config) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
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
    // The test matters: kill with -1 would signal every process this user may signal, and with 0
    // the benchmark's own process group.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // User plus system CPU seconds so far.
  double cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field, the program's name in parentheses, may itself contain blanks or
    // parentheses, so parsing starts after the last ')'. Skipping ") " lands on field 3, which is
    // why the loop below counts from 3.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) stime = std::stod(field);
    }
    // Fields 14 and 15 are in clock ticks: 150 + 50 ticks at 100 a second are 2 s.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
};

// Takes the plan by value because the port is known only once the server runs. The flood stays on
// through the probes, the match and the last CPU reading, so all of them are measured under load.
void runFlood(benchmark::State& state, net_flood::FloodPlan plan) {
  log::setQuiet(true);
  for (auto _ : state) {
    ServerProcess server(floodServerConfig());
    if (server.port == 0) {
      state.SkipWithError("server did not start");
      return;
    }
    const std::string address = "127.0.0.1:" + std::to_string(server.port);
    plan.port = server.port;
    net_flood::Flood flood(plan);
    flood.start();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the flood takes hold
    const double cpu0 = server.cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<double> times;
    int failed = 0;
    constexpr int kProbes = 60;
    for (int i = 0; i < kProbes; ++i) {
      const double ms = net_flood::timeIntoRoom(address, plan.version, "probe" + std::to_string(i));
      // A negative time means the probe did not get in. It is left out of the percentiles, so
      // these describe successful entries only and have to be read beside probesFailed.
      if (ms < 0)
        ++failed;
      else
        times.push_back(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool match = net_flood::playMatch(address, plan.version, "match-mountains");
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = server.cpuSeconds() - cpu0;
    // Stopped before the counts are read below, but after the CPU time is taken.
    flood.stop();
    state.counters["intoRoomP50ms"] = net_flood::percentile(times, 0.5);
    state.counters["intoRoomP99ms"] = net_flood::percentile(times, 0.99);
    state.counters["probesFailed"] = failed;
    state.counters["matchCompleted"] = match ? 1 : 0;
    // 100 means one core fully used: 3 s of CPU over 6 s of wall time give 50.
    state.counters["serverCpuPct"] = 100.0 * cpu / wall;
    state.counters["flooderSessions"] = static_cast<double>(flood.counts().flooderSessions);
    state.counters["flooderDrops"] = static_cast<double>(flood.counts().flooderDrops);
    // The flood began 2 s before t0, so the warm-up is added back to the time: 200000 messages
    // with wall = 8 s are 20000 a second.
    state.counters["floodMsgsPerSec"] =
        static_cast<double>(flood.counts().messagesSent) / (wall + 2);
    state.counters["connectsEstablished"] = static_cast<double>(flood.counts().connectsEstablished);
  }
}

// The default plan goes through the same wait, probes and match as the floods, so the figures
// compare directly.
void BM_FloodFloorNoFlood(benchmark::State& state) { runFlood(state, {}); }
BENCHMARK(BM_FloodFloorNoFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FloodConnects(benchmark::State& state) {
  net_flood::FloodPlan plan;
  plan.connectsPerSecond = static_cast<int>(state.range(0));
  runFlood(state, plan);
}
BENCHMARK(BM_FloodConnects)->Arg(1100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FloodMessages(benchmark::State& state) {
  net_flood::FloodPlan plan;
  plan.flooders = static_cast<int>(state.range(0));
  plan.messagesPerSecond = static_cast<int>(state.range(1));
  runFlood(state, plan);
}
// The first argument is the number of flooders, the second the plan's messagesPerSecond.
BENCHMARK(BM_FloodMessages)
    ->Args({1, 20000})
    ->Args({12, 20000})
    ->Args({12, 60000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
