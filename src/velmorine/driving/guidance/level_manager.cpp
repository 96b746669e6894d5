/*
 * Decides at creation which parts of a race scene take part, from GameManager's current level and
 * game type. LevelManager switches mission objects below it on or off by their numeric names,
 * while OnlineContent and FreeDriveContent only ever switch their content on. The choice is made
 * in awake and is not revisited here if the level or type changes later.
 */
#include "velmorine/driving/guidance/level_manager.hpp"

#include <charconv>

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

int MissionObject::idFromName(const std::string& name) {
  int id = -1;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
  // The whole name must be the number: "12" gives 12 and "007" gives 7, while "12b", an empty name
  // and a value too large for int give -1. from_chars accepts a minus sign, hence the test for a
  // negative id.
  if (ec != std::errc() || end != name.data() + name.size() || id < 0) return -1;
  return id;
}

void LevelManager::awake() {
  const int current = GameManager::instance().getCurrentLevel().id;
  for (MissionObject* m : gameObject().getComponentsInChildren<MissionObject>()) {
    engine::GameObject& o = m->gameObject();
    const bool wanted = MissionObject::idFromName(o.name()) == current;
    if (o.activeSelf() != wanted) o.setActive(wanted);
  }
}

void OnlineContent::awake() {
  if (GameManager::instance().gameType != GameManager::GameType::ONLINE) return;
  if (engine::GameObject* c = content.get()) c->setActive(true);
}

void FreeDriveContent::awake() {
  const GameManager::GameType type = GameManager::instance().gameType;
  if (type != GameManager::GameType::SPORT && type != GameManager::GameType::CITY) return;
  if (engine::GameObject* c = content.get()) c->setActive(true);
}

void LevelManager::registerTypes() {
  engine::ComponentRegistry::add<LevelManager>("LevelManager");
  engine::ComponentRegistry::add<MissionObject>("MissionObject");
  engine::ComponentRegistry::add<OnlineContent>(
      "OnlineContent",
      [](OnlineContent& o, engine::FieldReader& f) { f.required("content", o.content); });
  engine::ComponentRegistry::add<FreeDriveContent>(
      "FreeDriveContent",
      [](FreeDriveContent& o, engine::FieldReader& f) { f.required("content", o.content); });
}

}  // namespace velmorine
