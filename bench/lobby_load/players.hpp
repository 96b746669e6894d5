#pragma once
// The synthetic players of the lobby load: each one a real NetworkClient (so a join of a room on
// another server follows the redirect as the game's client does), bounded to one car streamed at
// the game's rate. A room's creator connects to its room's server, makes the room and then
// watches the room list from it as the game's waiting player does; its joiner connects to
// another server and joins the room by its code. (With `watches` off the creator leaves the list
// alone, to tell what the lists pushed to waiting players cost.) Every record carries its send
// time, so the receiver measures the stream latency (both ends are in this process, on one clock).
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/net/network_client.hpp"

namespace lobby_load {

inline double now() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

constexpr const char* kVersion = "load-1";
constexpr const char* kCar = "Vehicles/Saleen";

// How long ago the last datagram read from `socket` reached it (the kernel's arrival stamp; none
// before the first read asked for stamps).
inline std::optional<double> sinceArrival(int socket) {
  timespec stamp{}, clock{};
  if (socket < 0 || ioctl(socket, SIOCGSTAMPNS, &stamp) != 0) return std::nullopt;
  clock_gettime(CLOCK_REALTIME, &clock);
  return static_cast<double>(clock.tv_sec - stamp.tv_sec) + (clock.tv_nsec - stamp.tv_nsec) * 1e-9;
}

// Latencies of one thread's players, in microseconds (only while `measuring`). `arrival` is the
// stream's part up to the receiver's socket: the relay itself, without the receiver's own wait.
struct Samples {
  std::vector<std::uint32_t> stream, arrival, lobby, spread;
  std::uint64_t recordsSent = 0, recordsReceived = 0;
};

inline void addSample(std::vector<std::uint32_t>& into, double seconds) {
  into.push_back(static_cast<std::uint32_t>(std::max(0.0, seconds) * 1e6));
}

class Player : public engine::NetworkListener, public engine::StateObserver {
 public:
  Player(std::string room, bool creator, bool watches, std::string localIp, std::string server,
         const std::atomic<bool>& measuring, Samples& samples)
      : room_(std::move(room)),
        creator_(creator),
        watches_(watches),
        server_(std::move(server)),
        measuring_(measuring),
        samples_(samples) {
    client_.addListener(this);
    client_.setAllowedTemplates({kCar});
    client_.setLocalAddress(std::move(localIp));
    engine::ConnectRetry retry;
    retry.maxAttempts = 5;
    client_.setConnectRetry(retry);
  }
  void start() { client_.connect(kVersion, server_); }
  void service() { client_.service(); }
  const engine::NetworkClient& client() const { return client_; }
  // In its room with the other player and streaming.
  bool racing() const { return client_.inRoom() && client_.players().size() == 2 && view_ != 0; }
  bool inRoom() const { return client_.inRoom(); }
  bool failed() const { return failed_; }
  bool moved() const { return client_.serverAddress() != server_; }

  void onConnectedToMaster() override {
    if (creator_)
      client_.createRoom(room_, {2});
    else
      client_.joinRoom(room_);
  }
  void onJoinedRoom() override {
    view_ = client_.instantiate(kCar, {0, 1, 0}, engine::Quat::identity());
    client_.attachObserver(view_, this);
    if (creator_ && watches_) client_.joinLobby();  // waits for its opponent watching the list
  }
  void onCreateRoomFailed(std::uint16_t, const std::string&) override { failed_ = true; }
  void onJoinRoomFailed(std::uint16_t, const std::string&) override { failed_ = true; }
  void onDisconnected() override { failed_ = true; }

  bool writeState(engine::StateWriter& out) override {
    out.writeFloat(static_cast<float>(now()));
    out.writePosition({12.5f, 0.4f, 300.25f});
    out.writeQuat(engine::Quat::identity());
    out.writeVelocity({0, 0, 30});
    out.writeVelocity({0, 0.1f, 0});
    out.writeUnit(1);
    out.writeUnit(0);
    if (measuring_) ++samples_.recordsSent;
    return true;
  }
  void readState(engine::StateReader&) override {}
  void onStateRecord(int, engine::StateReader record) override {
    const double sent = record.readFloat();
    if (!measuring_) return;
    ++samples_.recordsReceived;
    // Records travel several to a packet; the older ones of a packet waited for the newest.
    if (record.laterInFrame() != 0) return;
    const double latency = now() - sent;
    addSample(samples_.stream, latency);
    if (auto waited = sinceArrival(client_.socketDescriptor()))
      addSample(samples_.arrival, latency - *waited);
  }

 private:
  engine::NetworkClient client_;
  std::string room_;
  bool creator_;
  bool watches_;
  std::string server_;
  const std::atomic<bool>& measuring_;
  Samples& samples_;
  int view_ = 0;
  bool failed_ = false;
};

// Stays in the lobby of one server: asks for the room list now and then (the answer's latency),
// and notes when each probe room of another server first shows in it (the lobby's spread).
class Watcher : public engine::NetworkListener {
 public:
  Watcher(int server, std::string localIp, std::string address,
          std::map<std::string, double>& probesMade, const std::atomic<bool>& measuring,
          Samples& samples)
      : server_(server), probesMade_(probesMade), measuring_(measuring), samples_(samples) {
    client_.addListener(this);
    client_.setLocalAddress(std::move(localIp));
    client_.connect(kVersion, address);
  }
  void service(double t) {
    client_.service();
    if (client_.inLobby() && asked_ == 0 && t >= nextAsk_) {
      asked_ = t;
      client_.joinLobby();
    }
  }
  bool ready() const { return client_.inLobby(); }
  const engine::NetworkClient& client() const { return client_; }
  void onConnectedToMaster() override { client_.joinLobby(); }
  void onJoinedLobby() override {
    if (asked_ > 0 && measuring_) addSample(samples_.lobby, now() - asked_);
    asked_ = 0;
    nextAsk_ = now() + 0.2;
  }
  void onRoomListUpdate() override {
    for (const auto& r : client_.roomList()) {
      auto made = probesMade_.find(r.name);
      if (made == probesMade_.end() || r.name.rfind("probe-" + std::to_string(server_), 0) == 0)
        continue;
      if (seen_.emplace(r.name).second && measuring_)
        addSample(samples_.spread, now() - made->second);
    }
  }

 private:
  engine::NetworkClient client_;
  int server_;
  std::map<std::string, double>& probesMade_;
  const std::atomic<bool>& measuring_;
  Samples& samples_;
  std::set<std::string> seen_;
  double asked_ = 0, nextAsk_ = 0;
};

// Makes a room on its server now and then and leaves it a second later: the change every other
// server's lobby must show.
class Prober : public engine::NetworkListener {
 public:
  Prober(int server, std::string localIp, std::string address,
         std::map<std::string, double>& probesMade)
      : server_(server), probesMade_(probesMade) {
    client_.addListener(this);
    client_.setLocalAddress(std::move(localIp));
    client_.connect(kVersion, address);
  }
  const engine::NetworkClient& client() const { return client_; }
  // Kept connected from the start; makes rooms only while `active`.
  void service(double t, bool active) {
    client_.service();
    if (!active || !client_.isConnected() || t < nextAt_) return;
    if (client_.inRoom()) {
      client_.leaveRoom();
      nextAt_ = t + 0.25;
    } else {
      const std::string name = "probe-" + std::to_string(server_) + "-" + std::to_string(++made_);
      probesMade_[name] = t;
      client_.createRoom(name, {2});
      nextAt_ = t + 1.0;
    }
  }

 private:
  engine::NetworkClient client_;
  int server_;
  std::map<std::string, double>& probesMade_;
  int made_ = 0;
  double nextAt_ = 0;
};

}  // namespace lobby_load
