/*
 * Polls the race controller on a repeating timer and sets the text only when it differs; a tick
 * without a text or controller does nothing.
 */
#include "velmorine/ui/race/waiting_popup_script.hpp"

#include "velmorine/driving/session/game_play_controller.hpp"

namespace velmorine {

void WaitingPopupScript::start() {
  invokeRepeating([this] { updateLog(); }, kFirstDelay, kInterval);
}

void WaitingPopupScript::updateLog() {
  engine::TextMesh* text = logText.get();
  if (!text || !GamePlayController::instance) return;
  if (text->text() != GamePlayController::instance->lastLog)
    text->setText(GamePlayController::instance->lastLog);
}

}  // namespace velmorine
