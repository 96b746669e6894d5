/*
 * Registers the component types of the engine and the game by calling each module's own
 * registration function, then installs a filter on the scene loader's root objects. The types have
 * to be registered before a scene or template that names them is loaded.
 */
#include "velmorine/game/register_game.hpp"

#include "engine/core/scene_loader.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/road/spline_road.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/autopilot/autopilot_driver.hpp"
#include "velmorine/driving/guidance/guidance.hpp"
#include "velmorine/driving/register_driving.hpp"
#include "velmorine/driving/weather/weather.hpp"
#include "velmorine/gauge/gauge_components.hpp"
#include "velmorine/online/register_online.hpp"
#include "velmorine/race/race_components.hpp"
#include "velmorine/services/service_components.hpp"
#include "velmorine/terrain/register_terrain.hpp"
#include "velmorine/ui/menu/register_menu.hpp"
#include "velmorine/ui/race/register_race_ui.hpp"

namespace velmorine {

void registerGameComponents() {
  engine::registerPlatformComponents();
  engine::registerPhysicsComponents();
  engine::registerVehicleComponents();
  engine::SplineRoad::registerTypes();
  registerServiceComponents();
  registerRaceComponents();
  registerDrivingComponents();
  registerOnlineComponents();
  registerWeather();
  registerGuidance();
  registerAutopilot();
  registerGaugeComponents();
  registerTerrainComponents();
  registerMenuComponents();
  registerRaceUiComponents();
  // A race scene holds every car's missions ("Levels" + car); a race only ever uses the selected
  // car's, and building the others was most of its start.
  engine::SceneLoader::setRootFilter([](std::string_view name) {
    // Only roots whose names start with "Levels" are candidates for skipping; the 6 below is the
    // length of that prefix.
    if (!name.starts_with("Levels")) return true;
    const std::string car(name.substr(6));
    // The selection is read when the filter runs, so a car chosen after registration still counts.
    // A root is dropped only if the rest of its name is a car in the level catalogue other than
    // the selected one; an unknown name is kept.
    return car == Registry::getSelectedVehicle() || !Vehicles::instance().getLevels().contains(car);
  });
}

}  // namespace velmorine
