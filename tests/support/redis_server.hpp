#pragma once
// A redis-server of a test's own: started on a free loopback port with a temporary directory,
// stopped by its pid (never by name). Tests that need one skip, with the reason, when Debian's
// redis-server is not installed.
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/redis/redis_client.hpp"

namespace testing_support {

// The redis-server binary, or "" when there is none.
inline std::string redisServerBinary() {
  for (const char* candidate : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "";
}

// A TCP port on 127.0.0.1 nobody listens on right now.
inline std::uint16_t freeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

// A UDP port on 127.0.0.1 nobody uses right now (for a room server the test starts).
inline std::uint16_t freeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

class RedisServer {
 public:
  // `persistent`: an append-only file in the directory, so a restart keeps the data.
  explicit RedisServer(bool persistent = false) : persistent_(persistent) {
    char pattern[] = "/tmp/velmorine-redis-XXXXXX";
    if (const char* made = mkdtemp(pattern)) dir_ = made;
  }
  ~RedisServer() {
    stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  static bool available() { return !redisServerBinary().empty(); }

  // Starts it (on the same port again after a stop); true once it answers PING.
  bool start() {
    if (pid_ > 0) return true;
    const std::string binary = redisServerBinary();
    if (binary.empty() || dir_.empty()) return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (port_ == 0 || attempt > 0) port_ = freeLoopbackPort();
      if (spawn(binary) && waitUntilAnswering()) return true;
      stop();
    }
    return false;
  }

  // SIGTERM (Redis writes what it must and exits), or SIGKILL with `kill`; waits for the exit.
  void stop(bool kill = false) {
    if (pid_ <= 0) return;
    ::kill(pid_, kill ? SIGKILL : SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

  bool restart() {
    stop();
    return spawn(redisServerBinary()) && waitUntilAnswering();
  }

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  engine::RedisEndpoint endpoint() const { return {"127.0.0.1", port_}; }
  const std::string& directory() const { return dir_; }

 private:
  bool spawn(const std::string& binary) {
    std::vector<std::string> args = {binary,      "--port",           std::to_string(port_),
                                     "--bind",    "127.0.0.1",        "--dir",
                                     dir_,        "--daemonize",      "no",
                                     "--logfile", dir_ + "/redis.log"};
    if (persistent_) {
      for (const char* a : {"--appendonly", "yes", "--appendfsync", "always", "--save", ""})
        args.push_back(a);
    } else {
      for (const char* a : {"--appendonly", "no", "--save", ""}) args.push_back(a);
    }
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that crashes takes its server with it
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    pid_ = pid;
    return true;
  }

  bool waitUntilAnswering() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it exited (the port was taken)
        pid_ = 0;
        return false;
      }
      engine::RedisClient client(endpoint(), 0.5);
      auto reply = client.command({"PING"});
      if (reply && reply->text == "PONG") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  bool persistent_;
  std::string dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace testing_support
