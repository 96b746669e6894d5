#pragma once
// What an online race lets the room service carry, named by the game for the engine: the three
// remote calls of a match and the car templates a player may create on the other side, and the
// room server's rules with them (for `velmorine serve` and for a server the game starts itself).
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/room_service.hpp"

namespace velmorine {

// The version string both players' programs send; only equal versions meet. It changes whenever
// what the programs say to each other changes.
inline constexpr std::string_view kOnlineVersion = "v1.3";

std::vector<std::string> onlineRemoteCalls();
// "Vehicles/<name>" for every car of the catalogue.
std::vector<std::string> onlineCarTemplates();
engine::RoomServiceConfig onlineRoomRules();

}  // namespace velmorine
