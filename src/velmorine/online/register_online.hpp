#pragma once
// The online module in the game: VehicleScript usable from scene and template files, and the
// match installed on the process-wide network client (NetworkModule), so that an online race
// scene connects, meets the other player and streams the cars.
namespace velmorine {

void registerOnlineComponents();

}  // namespace velmorine
