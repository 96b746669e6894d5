#pragma once
// Makes the driving components usable from scene and template data ("InputManager",
// "GamePlayController", "CheckpointScript", ...) and installs the driving module's side of the
// race rules (how an online car held on the grid is released). Call once at start-up.
namespace velmorine {

void registerDrivingComponents();

}  // namespace velmorine
