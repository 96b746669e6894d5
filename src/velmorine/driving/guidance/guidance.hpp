#pragma once
// Registers the guidance components (checkpoint pointer, waypoint route) and the mission filter
// for scene data.
namespace velmorine {
void registerGuidance();
}
