/*
 * Picks a scene's weather templates and hangs them on the camera rig, so the effects move with the
 * view. setupWeather decides whether there is weather at all, weatherTemplatesFor maps the scene
 * name to template paths, and placeWeather attaches each one.
 */
#include "velmorine/driving/players/race_weather.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

std::vector<std::string> weatherTemplatesFor(const std::string& scene) {
  if (scene == "winter") return {"Weather/Snow", "Weather/SnowWind"};
  if (scene == "mountains") return {"Weather/Rain"};
  return {};
}

engine::GameObject* placeWeather(const std::string& templatePath, engine::Transform& parent) {
  engine::GameObject* effect = engine::Resources::instantiate(templatePath);
  if (!effect) return nullptr;
  engine::Transform& t = effect->transform();
  // Read before parenting, while this is still the authored pose; a template authored at (0, 5, 0)
  // ends up 5 units along the rig's own y axis.
  const engine::Vec3 offset = t.position();
  const engine::Quat turn = t.rotation();
  t.setParent(&parent);
  t.setLocalPosition(offset);
  t.setLocalRotation(turn);
  return effect;
}

std::vector<engine::GameObject*> setupWeather(engine::Transform& cameraRig) {
  std::vector<engine::GameObject*> placed;
  // Drawn before the choice is looked at, so a forced choice or an online race uses up one random
  // number too.
  const int roll = engine::Random::range(1, 100);
  const WeatherChoice choice = weatherChoice();
  if (choice == WeatherChoice::Dry || (choice == WeatherChoice::Roll && roll < 20)) return placed;
  GameManager& gm = GameManager::instance();
  if (gm.gameType == GameManager::GameType::ONLINE) return placed;
  const std::string scene = gm.getCurrentLevel().scene;
  engine::log::info("weather for " + scene);
  for (const std::string& path : weatherTemplatesFor(scene))
    if (engine::GameObject* o = placeWeather(path, cameraRig)) placed.push_back(o);
  return placed;
}

}  // namespace velmorine
