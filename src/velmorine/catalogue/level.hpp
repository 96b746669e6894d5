#pragma once
// One mission: which rule set applies, which race scene is loaded, the loading-page texts and the
// numbers the rules read. The catalogue's records never change after construction; the free-drive
// and online levels are built on the spot by the menu and the game manager's fall-backs.
#include <string>

namespace velmorine {

struct Level {
  Level() = default;
  Level(int id, std::string name, std::string gameType, std::string scene);

  int id = 0;               // index within its group, 0..5; part of star keys and events
  std::string name;         // title, also the level's key in its group
  std::string description;  // one-line task text of the loading page
  std::string hintMessage1;
  std::string hintMessage2;  // no level sets it
  std::string gameType;      // "lap", "checkpoints", "racing", "jump", "free", "online"
  std::string scene;         // "city", "desert", "mountains" or "winter"
  float goodFinishTime = 0;  // star threshold (time left, or race time taken), seconds
  float gameTimeLimit = 0;   // count-down start; 0 means the clock counts up
  float checkPointTimeToAdd = 0;
  int neededCheckpointsCount = 0;  // laps or checkpoints needed to win
};

}  // namespace velmorine
