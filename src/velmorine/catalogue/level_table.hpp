#pragma once
// The compiled-in rows of the mission catalogue, in insertion order.
#include <span>

namespace velmorine {

struct LevelRow {
  const char* group;
  int id;
  const char* name;
  const char* gameType;
  const char* scene;
  const char* description;
  float gameTimeLimit;
  float checkPointTimeToAdd;
  int neededCheckpointsCount;
  float goodFinishTime;
};

std::span<const LevelRow> levelTable();

}  // namespace velmorine
