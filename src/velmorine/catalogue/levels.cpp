/*
 * Builds the grouped catalogue from the flat row table and answers index lookups in the current
 * group. setGroup points levels at one group and then rebuilds the index-to-name map, and
 * getByIndex goes from index to name to level through both. The stored level number is separate
 * and touches only the preference store.
 */
#include "velmorine/catalogue/levels.hpp"

#include <memory>
#include <string>

#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/level_table.hpp"
#include "velmorine/catalogue/run_slot.hpp"

namespace velmorine {
namespace {

constexpr const char* kLevelKey = "Level";

// The order in which the groups are built (the order of the table).
constexpr const char* kGroupOrder[] = {"Lamborghini", "Audi",  "Chevrolet", "Saleen", "Nissan",
                                       "Mustang",     "Acura", "Aston",     "Ferrari"};

// Other game types get an empty hint.
const char* hintFor(std::string_view gameType) {
  if (gameType == "lap") return "Finishing each lap gives additional time";
  if (gameType == "checkpoints") return "Each checkpoint will give more time";
  if (gameType == "racing") return "Be fast to get more stars";
  return "";
}

Level makeLevel(const LevelRow& row) {
  Level level(row.id, row.name, row.gameType, row.scene);
  level.description = row.description;
  level.hintMessage1 = hintFor(row.gameType);
  level.gameTimeLimit = row.gameTimeLimit;
  level.checkPointTimeToAdd = row.checkPointTimeToAdd;
  level.neededCheckpointsCount = row.neededCheckpointsCount;
  level.goodFinishTime = row.goodFinishTime;
  return level;
}

}  // namespace

Levels& Levels::instance() {
  auto& s = runSlot<Levels>();
  if (!s) s.reset(new Levels());
  return *s;
}

Levels::Levels() {
  setupCurrentLevel();
  for (const char* groupName : kGroupOrder) {
    LevelGroup group;
    // The scan keeps table order, so the first matching row becomes index 0.
    for (const LevelRow& row : levelTable())
      if (std::string_view(row.group) == groupName) group.set(row.name, makeLevel(row));
    levelGroups.set(groupName, std::move(group));
  }
}

void Levels::setGroup(std::string_view groupName) {
  // The pointer must be set before the map is rebuilt from it. It stays valid because levelGroups
  // is not changed after construction.
  levels = levelGroups.find(std::string(groupName));
  createLevelNameMap();
}

void Levels::createLevelNameMap() {
  levelNameMap.clear();
  if (!levels) return;
  int index = 0;
  for (const auto& [name, level] : *levels) levelNameMap[index++] = name;
}

const Level* Levels::getByIndex(int index) const {
  auto it = levelNameMap.find(index);
  if (it == levelNameMap.end() || !levels) return nullptr;
  return levels->find(it->second);
}

void Levels::setupCurrentLevel() {
  // Writes 1 only when the key is missing, so a stored number survives a restart.
  if (!engine::Preferences::hasKey(kLevelKey)) engine::Preferences::setInt(kLevelKey, 1);
}

int Levels::getCurrentLevelID() { return engine::Preferences::getInt(kLevelKey, 1); }

void Levels::increaseLevel() { setLevel(getCurrentLevelID() + 1); }

void Levels::setLevel(int id) { engine::Preferences::setInt(kLevelKey, id); }

}  // namespace velmorine
