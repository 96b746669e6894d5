#pragma once

namespace engine {

// Registers VehicleController, EngineSound, VehicleDamage and VehicleCamera for scene and
// template data.
void registerVehicleComponents();

}  // namespace engine
