#pragma once
// What a mission asks of a driver, read from its content in the loaded race scene: the length of
// the route and, with the level's numbers, the average speed each star needs. The mission's
// object is "Levels" + car → its first child → the child named by the level id (see
// LevelManager); it is read whether it is active or not.
//   lap          laps × the length of the closed driving line;
//   racing, jump the driving line from the start to the finish line;
//   checkpoints  the expected length of the checkpoint chain (each next checkpoint at a random
//                neighbour, as the chain draws it) over the city's streets, from the start, each
//                spawn position passed the way it faces; the template's own timeToAdd counts
//                towards the time the chain gives.
#include <optional>
#include <string>

#include "velmorine/catalogue/level.hpp"

namespace velmorine {

struct MissionSurvey {
  bool ok = false;
  std::string error;          // one line when the content is missing or broken
  float routeLength = 0;      // metres
  float checkpointBonus = 0;  // checkpoints: the template's timeToAdd, seconds
  // Seconds of driving each star allows (nothing where the star has no time limit: a jump, or
  // one star in a race). Index 1..3.
  std::optional<float> secondsFor[4];
};

// Surveys the mission of `car` at `level` in the active scene (the level's own scene, loaded).
MissionSurvey surveyMission(const std::string& car, const Level& level);

// The time a star allows, from the level's numbers alone (bonus: a checkpoint's own timeToAdd):
//   lap          limit + (laps − 1) × lap bonus − the time left the star needs;
//   checkpoints  limit + count × (level bonus + bonus) − the time left the star needs;
//   racing       goodFinishTime (3), 1.25 × goodFinishTime (2), none (1);
// where the time left is goodFinishTime (3), 0.65 × goodFinishTime (2), 0 (1).
std::optional<float> secondsForStars(const Level& level, int stars, float bonus = 0);

}  // namespace velmorine
