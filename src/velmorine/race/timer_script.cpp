#include "velmorine/race/timer_script.hpp"

#include "engine/core/time.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/timer_util.hpp"

namespace velmorine {

void TimerScript::start() { isDownTimer = GameManager::instance().timerTime > 0; }

void TimerScript::fixedUpdate() {
  GameManager& game = GameManager::instance();
  const float step = engine::Time::fixedDeltaTime();
  game.timerTime += isDownTimer ? -step : step;
  if (game.timerTime < 0) {
    game.timerTime = 0;
    game.timerFinished();
  }
}

void TimerScript::update() {
  GameManager& game = GameManager::instance();
  clockText_ = game.isTimeTrackerNeeded() ? TimerUtil::timeToString(game.timerTime) : "";
}

}  // namespace velmorine
