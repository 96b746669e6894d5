#pragma once
// The mission catalogue: nine groups of six levels, one group per car, built into the program.
// A caller picks the group of a car with setGroup and then reads levels by index (0..5).
#include <map>
#include <string>
#include <string_view>

#include "velmorine/catalogue/level.hpp"
#include "velmorine/catalogue/ordered_map.hpp"

namespace velmorine {

using LevelGroup = OrderedMap<std::string, Level>;

class Levels {
 public:
  // The catalogue, built on first use in a run (it then reads "Level") and kept until the
  // engine is reset.
  static Levels& instance();

  // Makes the group of that car current. An unknown name leaves no current group, so
  // getByIndex finds nothing until a known name is set.
  void setGroup(std::string_view groupName);
  // The level at that position of the current group, or null (no group, index outside 0..5).
  // The pointer stays valid for the whole run.
  const Level* getByIndex(int index) const;
  // The current group, or null before the first successful setGroup.
  const LevelGroup* getLevels() const { return levels; }
  const OrderedMap<std::string, LevelGroup>& groups() const { return levelGroups; }

  // The stored "Level" number (1 on the first run), read and written in the preference store;
  // the level being raced is the race session's, and the game's own flow does not use this.
  static int getCurrentLevelID();
  static void increaseLevel();
  static void setLevel(int id);

 private:
  Levels();
  void setupCurrentLevel();
  void createLevelNameMap();

  OrderedMap<std::string, LevelGroup> levelGroups;
  const LevelGroup* levels = nullptr;       // current group, points into levelGroups
  std::map<int, std::string> levelNameMap;  // index in the current group -> level name
};

}  // namespace velmorine
