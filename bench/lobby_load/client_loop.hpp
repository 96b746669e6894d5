#pragma once
// Services many clients from one thread the way a latency measurement needs: the thread sleeps in
// epoll until a datagram reaches one of their sockets and services that client at once, so a
// record is timed when it arrives rather than at the next turn of a polling loop (which would add
// up to a whole turn, the time to service every other client included, to the figure). Every
// client is also serviced once a round (kRoundSeconds), for its own sends and ENet's timers.
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/net/network_client.hpp"
#include "lobby_load/players.hpp"

namespace lobby_load {

class ClientLoop {
 public:
  // Often enough for a record every 40 ms to leave on time, and each turn services only a
  // slice of the clients.
  static constexpr double kRoundSeconds = 0.005;

  ClientLoop() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}
  ~ClientLoop() { close(epoll_); }
  ClientLoop(const ClientLoop&) = delete;
  ClientLoop& operator=(const ClientLoop&) = delete;

  // `service` services `client` (and whatever its owner does with it); both outlive the loop.
  void add(const engine::NetworkClient& client, std::function<void()> service) {
    entries_.push_back({&client, std::move(service)});
    watch(entries_.size() - 1);
  }

  // Services until `seconds` have passed.
  void run(double seconds) {
    const double end = now() + seconds;
    for (double t = now(); t < end; t = now()) turn(std::min(end - t, 0.001));
  }

 private:
  struct Entry {
    const engine::NetworkClient* client;
    std::function<void()> service;
  };

  void serviceEntry(std::size_t i) {
    entries_[i].service();
    watch(i);
  }

  // A client's socket is new after a reconnect or a redirect, possibly under a number its old
  // one had (closing that one took it out of the set): adding it again is cheap and refused
  // (EEXIST) while it is the same socket.
  void watch(std::size_t i) {
    const int fd = entries_[i].client->socketDescriptor();
    if (fd < 0) return;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = i;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
  }

  void turn(double wait) {
    serviceReady(std::max(0, static_cast<int>(std::ceil(wait * 1000))));
    // The round's share of the time since the last turn.
    const double t = now();
    if (lastTurn_ == 0) lastTurn_ = t;
    owed_ += (t - lastTurn_) / kRoundSeconds * static_cast<double>(entries_.size());
    owed_ = std::min(owed_, static_cast<double>(entries_.size()));  // a late turn owes one round
    lastTurn_ = t;
    const auto count = std::min(entries_.size(), static_cast<std::size_t>(owed_));
    owed_ -= static_cast<double>(count);
    for (std::size_t k = 0; k < count; ++k) {
      serviceEntry(next_);
      next_ = (next_ + 1) % entries_.size();
      if (k % 16 == 15) serviceReady(0);  // what arrived meanwhile does not wait for the slice
    }
  }

  void serviceReady(int timeoutMs) {
    epoll_event ready[64];
    const int n = epoll_wait(epoll_, ready, 64, timeoutMs);
    for (int k = 0; k < n; ++k) serviceEntry(ready[k].data.u64);
  }

  int epoll_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
  double owed_ = 0, lastTurn_ = 0;
};

}  // namespace lobby_load
