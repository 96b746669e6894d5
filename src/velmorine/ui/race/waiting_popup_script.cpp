/*
 * Polls the race session on a repeating timer and writes its latest line to the popup only when
 * the text differs.
 */
#include "velmorine/ui/race/waiting_popup_script.hpp"

#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void WaitingPopupScript::start() {
  invokeRepeating([this] { updateLog(); }, kFirstDelay, kInterval);
}

void WaitingPopupScript::updateLog() {
  engine::TextMesh* text = logText.get();
  const RaceSession& race = GameManager::instance().session();
  if (!text || !race.controller) return;
  if (text->text() != race.lastLog) text->setText(race.lastLog);
}

}  // namespace velmorine
