#pragma once
// Which room an online player goes to. From the lobby: the first room in the list that is open,
// named for its race scene, has a free seat and has not refused this player lately. While it
// waits alone in its own room: a room like that which is older than its own and also holds one
// waiting player. The room list is in creation order on every player's side, so of two players
// waiting alone the newer room's player moves and the older one stays: two waiting players
// always meet, whatever the timing of their searches.
#include <map>
#include <string>
#include <vector>

#include "engine/net/network_types.hpp"

namespace velmorine {

class RoomSearch {
 public:
  // How long a room that refused this player is skipped.
  static constexpr double kRefusalSeconds = 10;

  void setScene(std::string scene) { scene_ = std::move(scene); }
  const std::string& scene() const { return scene_; }

  // The room to join from the lobby, or empty: create one.
  std::string roomToJoin(const std::vector<engine::RoomInfo>& rooms, double now) const;
  // While waiting alone in `ownRoom`: the older room to move to, or empty: stay.
  std::string roomToMoveTo(const std::vector<engine::RoomInfo>& rooms, const std::string& ownRoom,
                           double now) const;

  void refused(const std::string& room, double now);
  bool isRefused(const std::string& room, double now) const;
  void clear() { refusedUntil_.clear(); }

 private:
  bool joinable(const engine::RoomInfo& room, double now) const;

  std::string scene_;
  std::map<std::string, double> refusedUntil_;
};

}  // namespace velmorine
