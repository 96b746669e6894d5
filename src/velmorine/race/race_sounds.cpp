#include "velmorine/race/race_sounds.hpp"

// Until the scene's sound player exists these are silent; see the services module.
namespace velmorine {

void playCheckPointSound() {}
void playWinSound() {}
void playDeathSound() {}

}  // namespace velmorine
