/*
 * Adds TimerScript to the engine's component registry under its own class name.
 */
#include "velmorine/race/race_components.hpp"

#include "engine/core/component_registry.hpp"
#include "velmorine/race/timer_script.hpp"

namespace velmorine {

void registerRaceComponents() { engine::ComponentRegistry::add<TimerScript>("TimerScript"); }

}  // namespace velmorine
