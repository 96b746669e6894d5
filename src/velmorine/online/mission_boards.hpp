#pragma once
// Each mission has one verified leaderboard, named after the car and the mission index
// ("Saleen/3"). A run ranks by its stars, then by its clock: the time left on a mission that
// counts down, the time taken on one that counts up. The board shows the clock as the race ended.
#include <string>

#include "engine/boards/leaderboard_store.hpp"

namespace velmorine {

std::string missionBoard(const std::string& car, int level);

// Checks a submitted run by playing its replay back exactly: only a won mission that reproduces
// its recorded result, stars and clock to the bit is reproduced; anything else is rejected with
// the reason. Needs the components of a race registered and the headless platform running, and
// runs on one thread at a time (the simulation is the process's own).
engine::RunVerdict checkRun(const std::string& replayBytes);

}  // namespace velmorine
