/*
 * Chooses rooms by a plain scan in list order, where the first match wins, and keeps a map of
 * refusals with their expiry times. Callers pass in the time, so the same clock must serve every
 * call.
 */
#include "velmorine/online/room_search.hpp"

namespace velmorine {

bool RoomSearch::joinable(const engine::RoomInfo& room, double now) const {
  // A maxPlayers of 0 means no limit on seats.
  const bool seat = room.maxPlayers == 0 || room.playerCount < room.maxPlayers;
  return room.open && seat && room.name.ends_with(scene_) && !isRefused(room.name, now);
}

std::string RoomSearch::roomToJoin(const std::vector<engine::RoomInfo>& rooms, double now) const {
  for (const auto& room : rooms)
    if (joinable(room, now)) return room.name;
  return {};
}

std::string RoomSearch::roomToMoveTo(const std::vector<engine::RoomInfo>& rooms,
                                     const std::string& ownRoom, double now) const {
  // Only rooms listed before this player's own are older; without its own room in the list, the
  // list says nothing about age.
  std::size_t own = 0;
  while (own < rooms.size() && rooms[own].name != ownRoom) ++own;
  if (own == rooms.size()) return {};
  // With the list A (2 players), B (1), own, C (1), the result is B: A is not lone and C is newer.
  for (std::size_t i = 0; i < own; ++i)
    if (rooms[i].playerCount == 1 && joinable(rooms[i], now)) return rooms[i].name;
  return {};
}

void RoomSearch::refused(const std::string& room, double now) {
  // A refusal at second 100 hides the room until 110, when it counts again. Expired entries are
  // dropped here, so the map stays small.
  refusedUntil_[room] = now + kRefusalSeconds;
  std::erase_if(refusedUntil_, [&](const auto& kv) { return kv.second <= now; });
}

bool RoomSearch::isRefused(const std::string& room, double now) const {
  auto it = refusedUntil_.find(room);
  return it != refusedUntil_.end() && now < it->second;
}

}  // namespace velmorine
