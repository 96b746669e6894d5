// The online stream as players see it: a `velmorine serve` and two `velmorine race --mode online`
// processes race the mountain lap with the autopilot, each client talking to the server through a
// UDP relay of this program that counts every datagram. Prints, for each way of packing the
// stream, each player's traffic in each direction on the wire (UDP payload plus 28 bytes of IPv4
// and UDP headers a datagram) over the seconds in which the cars streamed, and the position error
// of each player's copy of the other car from its log; then, for each configuration against the
// first, the busier direction beside the budget of 1.2 kB/s and the mean error beside the
// first's.
//
//   online_stream_bench [--velmorine PATH] [--packing 1,3] [--runs N] [--scene S]
//                       [--baseline PATH]
// --packing: records per packet to run (the stream.records_per_packet setting); 1 is the stream
// of one record a packet. --baseline: another velmorine binary (an earlier build) raced the same
// way with its own defaults, for a before-and-after in one run.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kIpUdpHeaderBytes = 28;
constexpr double kBudgetBytesPerSecond = 1200;

int udpSocket(std::uint16_t port = 0) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

std::uint16_t portOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

// Per-second counts of one direction.
struct Traffic {
  std::map<long, std::pair<double, int>> perSecond;  // second -> bytes on the wire, datagrams
  void add(long second, std::size_t payload) {
    auto& [bytes, datagrams] = perSecond[second];
    bytes += static_cast<double>(payload) + kIpUdpHeaderBytes;
    ++datagrams;
  }
};

// Relays the datagrams of one client to the server and back, counting both ways.
class Relay {
 public:
  explicit Relay(std::uint16_t serverPort) : serverPort_(serverPort) {
    front_ = udpSocket();
    back_ = udpSocket();
  }
  ~Relay() {
    stop();
    close(front_);
    close(back_);
  }
  bool ok() const { return front_ >= 0 && back_ >= 0; }
  std::uint16_t port() const { return portOf(front_); }
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const Traffic& up() const { return up_; }
  const Traffic& down() const { return down_; }

 private:
  void run() {
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort_);
    sockaddr_in client{};
    bool clientKnown = false;
    const auto start = Clock::now();
    std::vector<char> buffer(65536);
    pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
    while (!stop_) {
      if (poll(fds, 2, 20) <= 0) continue;
      const long second =
          static_cast<long>(std::chrono::duration<double>(Clock::now() - start).count());
      if (fds[0].revents & POLLIN) {
        sockaddr_in from{};
        socklen_t n = sizeof from;
        ssize_t got = recvfrom(front_, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &n);
        if (got >= 0) {
          client = from;
          clientKnown = true;
          up_.add(second, static_cast<std::size_t>(got));
          sendto(back_, buffer.data(), static_cast<std::size_t>(got), 0,
                 reinterpret_cast<sockaddr*>(&server), sizeof server);
        }
      }
      if (fds[1].revents & POLLIN) {
        ssize_t got = recv(back_, buffer.data(), buffer.size(), 0);
        if (got >= 0 && clientKnown) {
          down_.add(second, static_cast<std::size_t>(got));
          sendto(front_, buffer.data(), static_cast<std::size_t>(got), 0,
                 reinterpret_cast<sockaddr*>(&client), sizeof client);
        }
      }
    }
  }

  std::uint16_t serverPort_;
  int front_ = -1, back_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  Traffic up_, down_;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Process {
 public:
  Process(const std::vector<std::string>& args, const fs::path& dataDir,
          const std::vector<std::string>& env) {
    fs::create_directories(dataDir);
    std::vector<std::string> argv = args;
    argv.insert(argv.end(), {"--data-dir", dataDir.string()});
    std::vector<char*> rawArgs, rawEnv;
    for (auto& a : argv) rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);
    std::vector<std::string> envCopy(env);
    for (char** e = environ; *e; ++e) envCopy.emplace_back(*e);
    for (auto& e : envCopy) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string out = (dataDir / "stdout.txt").string();
    const std::string err = (dataDir / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, rawArgs[0], &files, nullptr, rawArgs.data(), rawEnv.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~Process() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGTERM);
      wait(5s);
      if (!done_) kill(pid_, SIGKILL);
      wait(5s);
    }
  }
  bool wait(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done_ && pid_ > 0) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) done_ = true;
      if (done_ || Clock::now() > end) break;
      std::this_thread::sleep_for(50ms);
    }
    return done_;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

// The numbers on the first line of `text` that holds `prefix`, after it.
std::vector<double> numbersAfter(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto at = line.find(prefix);
    if (at == std::string::npos) continue;
    std::vector<double> values;
    const char* p = line.c_str() + at + prefix.size();
    while (*p) {
      char* end = nullptr;
      if ((*p >= '0' && *p <= '9') || (*p == '-' && p[1] >= '0' && p[1] <= '9')) {
        values.push_back(std::strtod(p, &end));
        p = end;
      } else {
        ++p;
      }
    }
    return values;
  }
  return {};
}

// Bytes a second over the seconds in which both directions carried the stream (at least 8
// datagrams each way), and how many such seconds there were.
std::pair<double, int> streamingRate(const Traffic& mine, const Traffic& other) {
  double bytes = 0;
  int seconds = 0;
  for (const auto& [second, counts] : mine.perSecond) {
    auto o = other.perSecond.find(second);
    if (counts.second < 8 || o == other.perSecond.end() || o->second.second < 8) continue;
    bytes += counts.first;
    ++seconds;
  }
  return {seconds ? bytes / seconds : 0, seconds};
}

struct Outcome {
  bool ok = false;
  double up[2] = {0, 0}, down[2] = {0, 0};
  int seconds = 0;
  double meanError[2] = {0, 0}, maxError[2] = {0, 0}, records[2] = {0, 0};
};

Outcome race(const std::string& binary, const std::vector<std::string>& env, const fs::path& dir,
             const std::string& scene) {
  Outcome out;
  fs::remove_all(dir);
  // A free port for the server: bound here, then released for it.
  int probe = udpSocket();
  const std::uint16_t serverPort = portOf(probe);
  close(probe);
  Process server({binary, "serve", "--port", std::to_string(serverPort)}, dir / "server", env);
  std::this_thread::sleep_for(1s);
  Relay relays[2] = {Relay(serverPort), Relay(serverPort)};
  for (auto& r : relays) {
    if (!r.ok()) return out;
    r.start();
  }
  auto player = [&](int i) {
    const char* cars[2] = {"Ferrari", "Nissan"};
    return std::vector<std::string>{binary,
                                    "race",
                                    "--mode",
                                    "online",
                                    "--scene",
                                    scene,
                                    "--car",
                                    cars[i],
                                    "--driver",
                                    "autopilot",
                                    "--seed",
                                    std::to_string(11 + i),
                                    "--max-seconds",
                                    "240",
                                    "--json",
                                    "--server",
                                    "127.0.0.1:" + std::to_string(relays[i].port())};
  };
  std::vector<std::unique_ptr<Process>> players;
  players.push_back(std::make_unique<Process>(player(0), dir / "a", env));
  std::this_thread::sleep_for(3s);  // the first makes the room, the second joins it
  players.push_back(std::make_unique<Process>(player(1), dir / "b", env));
  bool finished = true;
  for (auto& p : players) finished = p->wait(300s) && finished;
  for (auto& r : relays) r.stop();
  if (!finished) return out;
  for (int i = 0; i < 2; ++i) {
    const std::string log = readFile(dir / (i == 0 ? "a" : "b") / "velmorine.log");
    const auto follow = numbersAfter(log, "online: opponent's car followed over");
    if (follow.size() < 3) return out;
    out.records[i] = follow[0];
    out.meanError[i] = follow[1];
    out.maxError[i] = follow[2];
    auto [up, seconds] = streamingRate(relays[i].up(), relays[i].down());
    out.up[i] = up;
    out.down[i] = streamingRate(relays[i].down(), relays[i].up()).first;
    out.seconds = std::max(out.seconds, seconds);
  }
  out.ok = true;
  return out;
}

std::vector<int> parseList(const std::string& text) {
  std::vector<int> out;
  std::stringstream s(text);
  for (std::string item; std::getline(s, item, ',');) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = VELMORINE_BINARY, baseline, scene = "mountains";
  std::vector<int> packings = {1, 3};
  int runs = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--velmorine") {
      binary = value;
    } else if (flag == "--baseline") {
      baseline = value;
    } else if (flag == "--packing") {
      packings = parseList(value);
    } else if (flag == "--runs") {
      runs = std::max(1, std::atoi(value.c_str()));
    } else if (flag == "--scene") {
      scene = value;
    } else {
      std::fprintf(stderr, "online_stream_bench: unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  struct Config {
    std::string name, binary;
    std::vector<std::string> env;
  };
  std::vector<Config> configs;
  if (!baseline.empty()) configs.push_back({"baseline build", baseline, {}});
  for (int k : packings)
    configs.push_back({std::to_string(k) + " record(s) a packet",
                       binary,
                       {"VELMORINE_STREAM_RECORDS_PER_PACKET=" + std::to_string(k)}});
  const fs::path root =
      fs::temp_directory_path() / ("online_stream_bench-" + std::to_string(getpid()));
  int failures = 0;
  // Per configuration, over its runs and both players: the busiest direction and the mean error.
  std::vector<double> worstBytes(configs.size(), 0), errorSum(configs.size(), 0);
  std::vector<int> errorCount(configs.size(), 0);
  for (int run = 0; run < runs; ++run) {
    for (std::size_t k = 0; k < configs.size(); ++k) {
      const Config& c = configs[k];
      const Outcome o = race(c.binary, c.env, root / std::to_string(run), scene);
      if (!o.ok) {
        std::printf("%-22s run %d: the race did not finish with both logs (see %s)\n",
                    c.name.c_str(), run, (root / std::to_string(run)).c_str());
        ++failures;
        continue;
      }
      for (int i = 0; i < 2; ++i) {
        std::printf(
            "%-22s run %d player %c: up %6.0f B/s, down %6.0f B/s on the wire over %d s of "
            "streaming; copy followed %5.0f records, position error mean %.3f m, max %.3f m\n",
            c.name.c_str(), run, 'a' + i, o.up[i], o.down[i], o.seconds, o.records[i],
            o.meanError[i], o.maxError[i]);
        worstBytes[k] = std::max({worstBytes[k], o.up[i], o.down[i]});
        errorSum[k] += o.meanError[i];
        ++errorCount[k];
      }
      std::fflush(stdout);
    }
  }
  double load1 = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load1) != 1) load1 = -1;
    std::fclose(f);
  }
  std::printf("machine: load average %.1f at the end\n", load1);
  // Each configuration against the first (the baseline build, or the first packing).
  auto meanError = [&](std::size_t k) { return errorCount[k] ? errorSum[k] / errorCount[k] : 0; };
  for (std::size_t k = 1; k < configs.size(); ++k) {
    if (!errorCount[k] || !errorCount[0]) continue;
    std::printf(
        "%s: stream %.0f B/s in the busier direction, floor %.0f B/s (%s), ratio %.2f, target <= "
        "%.0f: %s\n",
        configs[k].name.c_str(), worstBytes[k], worstBytes[0], configs[0].name.c_str(),
        worstBytes[k] / worstBytes[0], kBudgetBytesPerSecond,
        worstBytes[k] <= kBudgetBytesPerSecond ? "pass" : "MISS");
    std::printf(
        "%s: copy's position error mean %.3f m, baseline %.3f m (%s), ratio %.2f, target <= the "
        "baseline: %s\n",
        configs[k].name.c_str(), meanError(k), meanError(0), configs[0].name.c_str(),
        meanError(k) / meanError(0), meanError(k) <= meanError(0) ? "pass" : "MISS");
  }
  if (failures == 0) fs::remove_all(root);
  return failures ? 1 : 0;
}
