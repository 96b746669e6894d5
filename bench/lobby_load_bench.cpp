// Several room servers under load over one shared lobby: S `velmorine serve --redis` processes
// and V `velmorine verify` workers over one redis-server of its own, and R concurrent two-player
// rooms of synthetic players streaming one car each at the game's rate (25 records a second).
// Each room's creator is on the room's server and its joiner starts on another one, so every
// join crosses the shared lobby and follows a redirect. Meanwhile one watcher a server asks for
// the room list, and one prober a server makes and leaves a room, whose arrival in the other
// servers' lists is timed. With one server (--servers 1) the joiner joins on the creator's server.
//   build/ci/bench/lobby_load_bench [--rooms R] [--servers S] [--verifiers V] [--seconds T]
//                                   [--threads K] [--watch 0|1] [--max-peers N]
//                                   [--server-cpus C,C..] [--velmorine PATH] [--json]
// The players run in K threads (default: one a CPU the bench may run on, at most 32).
// --server-cpus pins server s to the s-th listed CPU (round robin), so that a server's core is
// its own while the players' threads run on the cores the bench itself was given.
// Prints the rooms per server core (rooms / the servers' CPU in cores), each server's CPU and
// resident memory, the p50/p99 of the room-list answer, of a room's spread to the other lobbies
// and of the stream (a record from one player's send to the other's receipt), and, as the floor
// of a relayed record, a bare loopback datagram sent and received in the same run.
// Each thread's players sleep in epoll on their sockets (lobby_load/client_loop.hpp), so a
// record's receipt is its arrival plus the wake-up, not the next turn of a polling loop; the
// stream's share up to the receiver's socket (the kernel's arrival stamp) is printed beside it,
// the rest being the receiving thread's wake-up and its other players.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/platform/log.hpp"
#include "lobby_load/client_loop.hpp"
#include "lobby_load/players.hpp"
#include "lobby_load/processes.hpp"
#include "support/redis_server.hpp"

namespace {

using namespace lobby_load;

struct Options {
  int rooms = 1000, servers = 4, verifiers = 2;
  int threads = 0;      // 0: one a CPU the bench may run on
  int maxPeers = 4095;  // each server's peer table (the default on a machine of this size)
  double seconds = 30;
  std::string velmorine;
  std::vector<int> serverCpus;  // empty: the servers run where the bench runs
  bool json = false;
  bool watch = true;  // creators watch the room list from their rooms, as the game's do
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr,
               "lobby_load_bench: %s\nusage: lobby_load_bench [--rooms R] [--servers S] "
               "[--verifiers V] [--seconds T] [--threads K] [--watch 0|1] [--max-peers N] "
               "[--server-cpus C,C..] [--velmorine PATH] [--json]\n",
               why.c_str());
  std::exit(2);
}

std::vector<int> cpuList(const std::string& text) {
  std::vector<int> cpus;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n < 0 || n >= CPU_SETSIZE || (*end && *end != ','))
      usage("--server-cpus takes a list of CPU numbers, such as 9,10");
    cpus.push_back(static_cast<int>(n));
    p = *end ? end + 1 : end;
  }
  if (cpus.empty()) usage("--server-cpus takes a list of CPU numbers, such as 9,10");
  return cpus;
}

bool pinTo(pid_t pid, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(pid, sizeof set, &set) == 0;
}

Options parse(int argc, char** argv) {
  Options o;
  o.velmorine =
      (fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "velmorine").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json") {
      o.json = true;
      continue;
    }
    if (i + 1 >= argc) usage("missing value after " + a);
    const std::string v = argv[++i];
    auto number = [&](int lo, int hi) {
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (*end || n < lo || n > hi)
        usage(a + " takes " + std::to_string(lo) + ".." + std::to_string(hi));
      return static_cast<int>(n);
    };
    if (a == "--rooms")
      o.rooms = number(1, 2000);
    else if (a == "--servers")
      o.servers = number(1, 16);
    else if (a == "--verifiers")
      o.verifiers = number(0, 8);
    else if (a == "--threads")
      o.threads = number(1, 32);
    else if (a == "--max-peers")
      o.maxPeers = number(1, 4095);
    else if (a == "--watch")
      o.watch = number(0, 1) == 1;
    else if (a == "--seconds")
      o.seconds = number(5, 600);
    else if (a == "--server-cpus")
      o.serverCpus = cpuList(v);
    else if (a == "--velmorine")
      o.velmorine = v;
    else
      usage("unknown option " + a);
  }
  if (access(o.velmorine.c_str(), X_OK) != 0) usage("no program at " + o.velmorine);
  if (o.threads == 0) {
    // More threads than cores would leave a woken thread waiting for another's time slice.
    cpu_set_t mine;
    o.threads = sched_getaffinity(0, sizeof mine, &mine) == 0 ? CPU_COUNT(&mine) : 4;
    o.threads = std::clamp(o.threads, 1, 32);
  }
  return o;
}

struct Percentiles {
  double p50 = 0, p99 = 0, max = 0;
  std::size_t n = 0;
};
Percentiles percentiles(std::vector<std::uint32_t> us) {
  Percentiles p;
  p.n = us.size();
  if (us.empty()) return p;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))] / 1000.0;
  };
  p.p50 = at(0.5);
  p.p99 = at(0.99);
  p.max = us.back() / 1000.0;
  return p;
}

// The floor of a relayed record: one datagram of a record's size sent and received on loopback.
double loopbackDatagramMicros() {
  int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(b, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(b, reinterpret_cast<sockaddr*>(&addr), &len);
  char buffer[64] = {};
  constexpr int kRounds = 50000;
  const double start = now();
  for (int i = 0; i < kRounds; ++i) {
    sendto(a, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    recv(b, buffer, sizeof buffer, 0);
  }
  const double us = (now() - start) / kRounds * 1e6;
  close(a);
  close(b);
  return us;
}

// The loopback address of the n-th group of players: an address holds at most eight peers and
// makes at most four rooms on a server, so each address carries four rooms' players.
std::string playerIp(int n) {
  return "127.0." + std::to_string(10 + n / 250) + "." + std::to_string(1 + n % 250);
}

// Services `loop` until `done` holds or `seconds` have passed.
bool waitUntil(const std::function<bool()>& done, double seconds, ClientLoop& loop) {
  const double end = now() + seconds;
  while (now() < end) {
    if (done()) return true;
    loop.run(0.002);
  }
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < static_cast<rlim_t>(o.rooms * 2 + 64))
    usage("too few file descriptors for that many players");

  testing_support::RedisServer redis;
  if (!testing_support::RedisServer::available() || !redis.start()) {
    std::fprintf(stderr, "lobby_load_bench: no redis-server could be started\n");
    return 1;
  }
  char pattern[] = "/tmp/velmorine-lobby-load-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  // The players' own lines (a move to the room's server each) go to a file, not the report.
  engine::log::setFile(dir / "players.log");
  engine::log::setQuiet(true);

  std::vector<std::unique_ptr<Child>> servers, verifiers;
  std::vector<std::string> addresses;
  for (int s = 0; s < o.servers; ++s) {
    const std::uint16_t port = testing_support::freeUdpPort();
    addresses.push_back("127.0.0.1:" + std::to_string(port));
    servers.push_back(std::make_unique<Child>(
        o.velmorine,
        std::vector<std::string>{"serve", "--port", std::to_string(port), "--redis",
                                 redis.address(), "--max-peers", std::to_string(o.maxPeers)},
        dir / ("server" + std::to_string(s))));
    if (!o.serverCpus.empty()) {
      const int cpu = o.serverCpus[static_cast<std::size_t>(s) % o.serverCpus.size()];
      if (!pinTo(servers.back()->pid(), cpu)) {
        std::fprintf(stderr, "lobby_load_bench: cannot pin server %d to CPU %d\n", s, cpu);
        return 1;
      }
    }
  }
  for (int v = 0; v < o.verifiers; ++v)
    verifiers.push_back(std::make_unique<Child>(
        o.velmorine, std::vector<std::string>{"verify", "--redis", redis.address()},
        dir / ("verifier" + std::to_string(v))));
  ClientLoop mainLoop;  // this thread's clients: the probes and the room alone
  for (auto& s : servers)
    if (!waitUntil([&] { return s->log().find("sharing its lobby") != std::string::npos; }, 30,
                   mainLoop)) {
      std::fprintf(stderr, "lobby_load_bench: a server did not start:\n%s\n", s->log().c_str());
      return 1;
    }

  // The players, in threads of their own; creators first, joiners once every room exists.
  std::atomic<bool> measuring{false}, stop{false};
  std::vector<Samples> samples(o.threads);
  std::vector<std::vector<std::unique_ptr<Player>>> creators(o.threads), joiners(o.threads);
  for (int r = 0; r < o.rooms; ++r) {
    const int t = r % o.threads, home = r % o.servers;
    const std::string room = "load-" + std::to_string(r);
    creators[t].push_back(std::make_unique<Player>(room, true, o.watch, playerIp(r / 4),
                                                   addresses[home], measuring, samples[t]));
    joiners[t].push_back(std::make_unique<Player>(room, false, false, playerIp(r / 4),
                                                  addresses[(home + 1) % o.servers], measuring,
                                                  samples[t]));
  }
  std::atomic<int> phase{0};  // 0: creators, 1: joiners as well
  std::vector<std::thread> threads;
  for (int t = 0; t < o.threads; ++t)
    threads.emplace_back([&, t] {
      ClientLoop loop;
      auto begin = [&loop](std::vector<std::unique_ptr<Player>>& players) {
        for (auto& p : players) {
          p->start();
          loop.add(p->client(), [player = p.get()] { player->service(); });
        }
      };
      begin(creators[t]);
      bool joinersStarted = false;
      while (!stop) {
        if (phase == 1 && !joinersStarted) {
          begin(joiners[t]);
          joinersStarted = true;
        }
        loop.run(0.01);
      }
    });
  auto count = [&](auto&& test) {
    int n = 0;
    for (int t = 0; t < o.threads; ++t)
      for (auto* group : {&creators[t], &joiners[t]})
        for (auto& p : *group) n += test(*p);
    return n;
  };

  std::map<std::string, double> probesMade;
  Samples probeSamples;
  std::vector<std::unique_ptr<Watcher>> watchers;
  std::vector<std::unique_ptr<Prober>> probers;
  for (int s = 0; s < o.servers; ++s) {
    watchers.push_back(std::make_unique<Watcher>(
        s, "127.0.9." + std::to_string(1 + s), addresses[s], probesMade, measuring, probeSamples));
    probers.push_back(
        std::make_unique<Prober>(s, "127.0.8." + std::to_string(1 + s), addresses[s], probesMade));
  }
  for (auto& w : watchers) mainLoop.add(w->client(), [w = w.get()] { w->service(now()); });
  for (auto& p : probers)
    mainLoop.add(p->client(), [&phase, p = p.get()] { p->service(now(), phase == 2); });

  const double idleRss = statusMb(servers[0]->pid(), "VmRSS");  // a server without rooms
  // The stream's floor: one room alone on the servers, measured before the load.
  Samples floorSamples;
  std::atomic<bool> floorMeasuring{false};
  Player floorHost("floor", true, false, "127.0.7.1", addresses[0], floorMeasuring, floorSamples);
  Player floorGuest("floor", false, false, "127.0.7.2", addresses[1 % o.servers], floorMeasuring,
                    floorSamples);
  floorHost.start();
  mainLoop.add(floorHost.client(), [&] { floorHost.service(); });
  waitUntil([&] { return floorHost.inRoom(); }, 20, mainLoop);
  mainLoop.run(0.5);  // the room reaches the other lobbies
  floorGuest.start();
  mainLoop.add(floorGuest.client(), [&] { floorGuest.service(); });
  waitUntil([&] { return floorHost.racing() && floorGuest.racing(); }, 20, mainLoop);
  floorMeasuring = true;
  mainLoop.run(5);
  floorMeasuring = false;
  const Percentiles streamFloor = percentiles(floorSamples.stream),
                    arrivalFloor = percentiles(floorSamples.arrival);

  const double rampStart = now();
  // Reads of other threads' players are only counts, taken while they settle.
  const bool created = waitUntil(
      [&] { return count([](Player& p) { return p.inRoom(); }) == o.rooms; }, 120, mainLoop);
  mainLoop.run(1);  // every room reaches every lobby
  phase = 1;
  const bool met = waitUntil(
      [&] { return count([](Player& p) { return p.racing(); }) == 2 * o.rooms; }, 180, mainLoop);
  const double rampSeconds = now() - rampStart;
  const int racing = count([](Player& p) { return p.racing(); });
  const int moved = count([](Player& p) { return p.moved(); });
  const int failed = count([](Player& p) { return p.failed(); });
  if (!created || !met)
    std::fprintf(stderr,
                 "lobby_load_bench: only %d of %d players racing after %.0f s (%d failed)\n",
                 racing, 2 * o.rooms, rampSeconds, failed);

  // The measured window.
  phase = 2;
  mainLoop.run(2);  // the probes' first rounds settle
  std::vector<double> cpuBefore, verifierCpuBefore;
  for (auto& s : servers) cpuBefore.push_back(cpuSeconds(s->pid()));
  for (auto& v : verifiers) verifierCpuBefore.push_back(cpuSeconds(v->pid()));
  const double redisCpuBefore = cpuSeconds(redis.pid());
  rusage selfBefore{};
  getrusage(RUSAGE_SELF, &selfBefore);
  const long long dropsBefore = udpReceiveBufferDrops();
  const double windowStart = now();
  measuring = true;
  mainLoop.run(o.seconds);
  measuring = false;
  const double window = now() - windowStart;
  const long long bufferDrops = udpReceiveBufferDrops() - dropsBefore;
  std::vector<double> cpu, rss;
  double serverCpu = 0, verifierCpu = 0;
  for (std::size_t s = 0; s < servers.size(); ++s) {
    cpu.push_back((cpuSeconds(servers[s]->pid()) - cpuBefore[s]) / window);
    rss.push_back(statusMb(servers[s]->pid(), "VmRSS"));
    serverCpu += cpu.back();
  }
  std::vector<double> verifierRss;
  for (std::size_t v = 0; v < verifiers.size(); ++v) {
    verifierCpu += (cpuSeconds(verifiers[v]->pid()) - verifierCpuBefore[v]) / window;
    verifierRss.push_back(statusMb(verifiers[v]->pid(), "VmRSS"));
  }
  const double redisCpu = (cpuSeconds(redis.pid()) - redisCpuBefore) / window;
  rusage selfAfter{};
  getrusage(RUSAGE_SELF, &selfAfter);
  auto tv = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  const double clientCpu = (tv(selfAfter.ru_utime) + tv(selfAfter.ru_stime) -
                            tv(selfBefore.ru_utime) - tv(selfBefore.ru_stime)) /
                           window;
  const int stillRacing = count([](Player& p) { return p.racing(); });
  stop = true;
  for (auto& t : threads) t.join();

  Samples all = probeSamples;
  for (auto& s : samples) {
    all.stream.insert(all.stream.end(), s.stream.begin(), s.stream.end());
    all.arrival.insert(all.arrival.end(), s.arrival.begin(), s.arrival.end());
    all.recordsSent += s.recordsSent;
    all.recordsReceived += s.recordsReceived;
  }
  const Percentiles stream = percentiles(all.stream), arrival = percentiles(all.arrival),
                    lobby = percentiles(all.lobby), spread = percentiles(all.spread);
  const double floorUs = loopbackDatagramMicros();
  const double relayedPerSecond = all.recordsReceived / window;
  const double serverUsPerRecord = serverCpu * 1e6 / std::max(1.0, relayedPerSecond);
  const double roomsPerCore = racing / 2.0 / std::max(1e-9, serverCpu);
  const unsigned cores = std::thread::hardware_concurrency();
  double load1 = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load1) != 1) load1 = -1;
    std::fclose(f);
  }

  std::printf(
      "lobby load: %d servers, %d verifiers, one Redis; %d rooms, creators %s (%d of %d players "
      "racing, %d sent on to another server, %d failed) after a %.1f s ramp\n",
      o.servers, o.verifiers, o.rooms, o.watch ? "watching the room list" : "not watching", racing,
      2 * o.rooms, moved, failed, rampSeconds);
  std::printf(
      "window %.1f s: %.0f records/s relayed (%.0f sent; %.2f%% not received; the machine's UDP "
      "sockets dropped %lld datagrams on full receive buffers), %d players still racing at its "
      "end\n",
      window, relayedPerSecond, all.recordsSent / window,
      100.0 * (1 - static_cast<double>(all.recordsReceived) /
                       std::max<std::uint64_t>(1, all.recordsSent)),
      bufferDrops, stillRacing);
  for (std::size_t s = 0; s < servers.size(); ++s)
    std::printf("  server %zu: CPU %.1f%% of a core, RSS %.1f MB\n", s, cpu[s] * 100, rss[s]);
  std::printf("  servers together: %.2f cores -> %.0f rooms per server core\n", serverCpu,
              roomsPerCore);
  std::printf("  verifiers: %.1f%% of a core together, RSS", verifierCpu * 100);
  for (double r : verifierRss) std::printf(" %.1f MB", r);
  std::printf("; Redis %.1f%% of a core; the synthetic players %.2f cores\n", redisCpu * 100,
              clientCpu);
  std::printf("  room-list answer: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu asked)\n", lobby.p50,
              lobby.p99, lobby.max, lobby.n);
  std::printf(
      "  a new room in the other servers' lobbies: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu "
      "seen)\n",
      spread.p50, spread.p99, spread.max, spread.n);
  std::printf("  stream, send to receipt: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu records)\n",
              stream.p50, stream.p99, stream.max, stream.n);
  std::printf(
      "    of which up to the receiver's socket (the relay): p50 %.2f ms, p99 %.2f ms, "
      "max %.2f ms; one room alone p50 %.2f ms, p99 %.2f ms\n",
      arrival.p50, arrival.p99, arrival.max, arrivalFloor.p50, arrivalFloor.p99);
  std::printf(
      "  a relayed record costs the servers %.1f us of CPU; floor: a loopback datagram sent and "
      "received %.1f us (%.1fx)\n",
      serverUsPerRecord, floorUs, serverUsPerRecord / floorUs);
  std::printf("  machine: %u cores, load average %.1f at the end\n", cores, load1);
  // The targets: a server core holds 2,000 two-player rooms at a p99 relay latency <= 5 ms, and a
  // server stays within 50 MB (with 100 rooms; these hold more).
  const double floorRoomsPerCore = 1e6 / (floorUs * 50);  // 50 records a second a room
  std::printf(
      "rooms per server core %.0f, floor %.0f (a bare loopback datagram per record), ratio %.2f, "
      "target >= 2000: %s\n",
      roomsPerCore, floorRoomsPerCore, roomsPerCore / floorRoomsPerCore,
      roomsPerCore >= 2000 ? "pass" : "MISS");
  std::printf(
      "stream p99 %.2f ms, floor %.2f ms (one room alone, before the load), ratio %.1fx, "
      "target <= 5 ms: %s\n",
      stream.p99, streamFloor.p99, stream.p99 / std::max(1e-3, streamFloor.p99),
      stream.p99 <= 5 ? "pass" : "MISS");
  const double largestRss = *std::max_element(rss.begin(), rss.end());
  std::printf(
      "largest server RSS %.1f MB with %d rooms, floor %.1f MB (a server before any room), ratio "
      "%.2fx, target <= 50 MB: %s\n",
      largestRss, o.rooms / o.servers, idleRss, largestRss / idleRss,
      largestRss <= 50 ? "pass" : "MISS");
  if (o.json) {
    nlohmann::json j = {
        {"rooms", o.rooms},
        {"creatorsWatch", o.watch},
        {"servers", o.servers},
        {"verifiers", o.verifiers},
        {"racingPlayers", racing},
        {"redirected", moved},
        {"failed", failed},
        {"windowSeconds", window},
        {"recordsPerSecond", relayedPerSecond},
        {"serverCores", serverCpu},
        {"roomsPerServerCore", roomsPerCore},
        {"serverCpu", cpu},
        {"serverRssMb", rss},
        {"verifierCores", verifierCpu},
        {"verifierRssMb", verifierRss},
        {"redisCores", redisCpu},
        {"playerCores", clientCpu},
        {"lobbyListMs", {{"p50", lobby.p50}, {"p99", lobby.p99}, {"max", lobby.max}}},
        {"lobbySpreadMs", {{"p50", spread.p50}, {"p99", spread.p99}, {"max", spread.max}}},
        {"streamMs", {{"p50", stream.p50}, {"p99", stream.p99}, {"max", stream.max}}},
        {"streamFloorMs", {{"p50", streamFloor.p50}, {"p99", streamFloor.p99}}},
        {"arrivalMs", {{"p50", arrival.p50}, {"p99", arrival.p99}, {"max", arrival.max}}},
        {"arrivalFloorMs", {{"p50", arrivalFloor.p50}, {"p99", arrivalFloor.p99}}},
        {"serverMicrosPerRecord", serverUsPerRecord},
        {"udpReceiveBufferDrops", bufferDrops},
        {"loopbackDatagramMicros", floorUs},
        {"loadAverage", load1}};
    std::printf("%s\n", j.dump().c_str());
  }
  watchers.clear();
  probers.clear();
  servers.clear();
  verifiers.clear();
  fs::remove_all(dir);
  return racing == 2 * o.rooms ? 0 : 1;
}
