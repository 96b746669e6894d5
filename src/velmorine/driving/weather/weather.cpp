/*
 * Gathers the registration of the lightning and road surface components into one call.
 */
#include "velmorine/driving/weather/weather.hpp"

#include "velmorine/driving/weather/lightning.hpp"
#include "velmorine/driving/weather/surface_script.hpp"

namespace velmorine {

void registerWeather() {
  Lightning::registerType();
  SurfaceScript::registerType();
}

}  // namespace velmorine
