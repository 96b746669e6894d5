#pragma once
// Per-address accounting of the room service: the connections, versions and rooms each source
// address holds, and the addresses refused for a while after one of their peers was dropped. An
// entry lives only while its address holds something or its refusal is remembered, so the table
// is as small as the live load. Not part of the public interface.
#include <map>
#include <string>
#include <unordered_map>

#include "engine/net/room_service.hpp"

namespace engine {

class AddressBook {
 public:
  struct Limits {
    int peers = 8;
    int versions = 2;
    int rooms = 4;
    double refusalSeconds = 10;
    double maxRefusalSeconds = 300;
  };

  explicit AddressBook(Limits limits) : limits_(limits) {}

  // A new connection from `a`: false (nothing recorded) when the address is at its peer limit
  // or refused at `now`.
  bool admit(PeerAddress a, double now);
  void release(PeerAddress a);
  // One of the address's peers misbehaved: new connections are refused for a while, twice as
  // long each time it happens again before the last refusal is forgotten.
  void refuse(PeerAddress a, double now);
  bool refused(PeerAddress a, double now) const;

  // A peer of `a` may take part in `version`: it is one the address already uses, or the address
  // uses fewer than the limit.
  bool mayUseVersion(PeerAddress a, const std::string& version) const;
  void useVersion(PeerAddress a, const std::string& version);
  void leaveVersion(PeerAddress a, const std::string& version);

  bool mayCreateRoom(PeerAddress a) const;
  void roomCreated(PeerAddress a);
  void roomRemoved(PeerAddress a);

  // Forgets refusals that have run out and were not renewed for as long again.
  void expire(double now);
  int size() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    int peers = 0;
    int rooms = 0;
    std::map<std::string, int> versions;  // peers of this address in each version
    double refusedUntil = 0;
    double refusal = 0;  // length of the last refusal
  };
  const Entry* find(PeerAddress a) const;
  void tidy(PeerAddress a, double now);

  Limits limits_;
  std::unordered_map<PeerAddress, Entry> entries_;
  double lastNow_ = 0;
};

}  // namespace engine
