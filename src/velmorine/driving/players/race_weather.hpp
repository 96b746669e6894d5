#pragma once
// Weather that travels with the camera: snow and wind-blown snow in "winter", rain in
// "mountains". The human player's script calls setupWeather once when it becomes active.
#include <string>
#include <vector>

#include "velmorine/driving/session/race_choices.hpp"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace velmorine {

// Templates placed for a scene, in order ("winter": snow then wind; "mountains": rain; others:
// none).
std::vector<std::string> weatherTemplatesFor(const std::string& scene);

// The weather roll: a whole number 1..99 below 20 means a dry race; online races never get
// weather. Otherwise logs "weather for " + the current level's scene and places that scene's
// templates under `cameraRig`. Returns the objects placed.
std::vector<engine::GameObject*> setupWeather(engine::Transform& cameraRig);

// Who decides the weather: see race_choices.hpp (setWeatherChoice).

// Instantiates a template and hangs it under `parent`, its authored world pose becoming its
// offset from the parent. Null (logged by the loader) when the template is missing.
engine::GameObject* placeWeather(const std::string& templatePath, engine::Transform& parent);

}  // namespace velmorine
