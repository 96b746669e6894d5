/*
 * Wins on a "finish" event and loses on an expired clock; other position words do nothing.
 */
#include "velmorine/race/jump_type.hpp"

#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void JumpType::timerFinished() { GameManager::instance().doDeathAction("TIME OUT"); }

void JumpType::enterPositionEvent(std::string_view info) {
  if (info == "finish") GameManager::instance().doWinAction();
}

}  // namespace velmorine
