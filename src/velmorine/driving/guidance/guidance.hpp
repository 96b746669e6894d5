#pragma once
// Registers the guidance components (checkpoint pointer, waypoint route) for scene data.
namespace velmorine {
void registerGuidance();
}
