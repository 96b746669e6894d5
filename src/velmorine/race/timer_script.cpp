/*
 * Advances the session's clock in physics steps and shows it once per frame, reporting an expired
 * count-down to GameManager.
 */
#include "velmorine/race/timer_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/timer_util.hpp"

namespace velmorine {

void TimerScript::start() {
  // The clock must already hold the level's limit here, since the direction is not chosen again
  // later.
  isDownTimer = RaceSession::of(*this).timerTime > 0;
  textMesh = gameObject().getComponent<engine::TextMesh>();
  if (!textMesh)
    engine::log::warning("TimerScript on \"" + gameObject().name() +
                         "\" has no TextMesh; the clock is not shown");
}

void TimerScript::fixedUpdate() {
  float& clock = RaceSession::of(*this).timerTime;
  const float step = engine::Time::fixedDeltaTime();
  clock += isDownTimer ? -step : step;
  // Landing exactly on 0 does not report; the next step down does. The clock is reset first, so
  // the handler reads 0, not a negative time.
  if (clock < 0) {
    clock = 0;
    GameManager::instance().timerFinished();
  }
}

void TimerScript::update() {
  GameManager& game = GameManager::instance();
  std::string text =
      game.isTimeTrackerNeeded() ? TimerUtil::timeToString(RaceSession::of(*this).timerTime) : "";
  if (text == clockText_) return;
  clockText_ = std::move(text);
  if (engine::TextMesh* mesh = textMesh.get()) mesh->setText(clockText_);
}

}  // namespace velmorine
