#pragma once
// The weather's scene components: a storm's lightning and the road surface's material (the
// snow or rain placed around the camera is the human player's, see race_weather.hpp).
namespace velmorine {

// Registers the weather and surface components for scene data.
void registerWeather();

}  // namespace velmorine
