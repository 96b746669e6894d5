/*
 * Adds the guidance component types to the component registry; LevelManager::registerTypes also
 * covers the mission marker, online and free-drive content types.
 */
#include "velmorine/driving/guidance/guidance.hpp"

#include "velmorine/driving/guidance/level_manager.hpp"
#include "velmorine/driving/guidance/waypoint_controller.hpp"
#include "velmorine/driving/guidance/waypointer_script.hpp"

namespace velmorine {
void registerGuidance() {
  WaypointerScript::registerType();
  WaypointController::registerType();
  Waypoint::registerType();
  LevelManager::registerTypes();
}
}  // namespace velmorine
