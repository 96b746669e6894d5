#pragma once
// Runs one race scene to its result, headless or not, with a chosen driver, and sums it up: the
// engine of `velmorine race`. The caller has registered the components the scene needs, set up
// the data directory and services, and plugged the platform's input (and, for a window, render)
// modules into the engine; physics installs itself. Progress is written as a real win writes it,
// and committed before the run returns.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velmorine/catalogue/level.hpp"
#include "velmorine/driving/replay/replay_file.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

class Driver;

struct RaceOptions {
  std::string car;                     // catalogue name, e.g. "Saleen"
  int level = 0;                       // mission index in the car's group, 0..5
  std::string driver = "idle";         // "idle", "script:FILE", or a registered driver
  Driver* driverInstance = nullptr;    // a driver the caller owns, instead of `driver`
  std::optional<std::uint64_t> seed;   // seeds the random source; otherwise it stays as it is
  double maxSeconds = 600;             // unscaled seconds the scene may run
  std::string scene;                   // loads this scene instead of the level's own (test tracks)
  std::optional<Level> levelOverride;  // plays this level record instead of the catalogue's
  // The menu's game type: NONE for a mission; SPORT, CITY or ONLINE with their level record in
  // levelOverride (the caller brings the network for ONLINE).
  GameManager::GameType gameType = GameManager::GameType::NONE;
  // Every this many seconds of game time a line on stderr tells where the car is and what its
  // inputs are (0: none); for finding out why a driver goes wrong.
  double traceEvery = 0;
};

struct RaceSummary {
  std::string car;
  int level = 0;
  std::string scene;
  std::string gameType;  // the level's rule-set word ("lap", "checkpoints", ...)
  std::uint64_t seed = 0;
  std::string result = "unfinished";  // "win", "loss" or "unfinished"
  int stars = 0;                      // of a win, 1..3
  float timerTime = 0;                // the race clock at the end
  double raceSeconds = 0;             // game time from the race start to its end (or the stop)
  double realSeconds = 0;             // unscaled time the scene ran
  double odometer = 0;                // metres the player's car travelled
  double startOdometer = 0;           // of those, metres in the scene's first 5 s (spawn, settling)
  std::string checkPointInfo;
  std::string gameInfo;
  std::vector<std::string> events;  // analytics names of the run, in order
  bool progressSaved = true;        // every store write of the run (a win's stars) committed

  // One JSON object on one line.
  std::string toJson() const;
  // A few lines for people.
  std::string toText() const;
};

struct RaceRun {
  bool ok = false;
  std::string error;  // one line: a bad car, level, scene or driver
  RaceSummary summary;
  // The run written down (see replay_file.hpp); no frames for an online race, whose other car
  // comes over the network, or a run too long to keep.
  Replay replay;
};

RaceRun runRace(const RaceOptions& options);

}  // namespace velmorine
