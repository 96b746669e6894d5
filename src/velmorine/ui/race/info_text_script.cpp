/*
 * Polls the session's information line and keeps its own copy, so the mesh is touched only on a
 * change; the same per-frame update also drives the game manager's progress-save report.
 */
#include "velmorine/ui/race/info_text_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void InfoTextScript::start() {
  textMesh = gameObject().getComponent<engine::TextMesh>();
  if (!textMesh)
    engine::log::warning("InfoTextScript: no TextMesh on \"" + gameObject().name() + "\"");
}

void InfoTextScript::update() {
  // Stands ahead of the early return so that it runs each frame, even while the line is unchanged.
  GameManager::instance().reportProgressSave();
  const std::string& now = GameManager::instance().session().gameInfo;
  if (now == info) return;
  info = now;
  if (engine::TextMesh* text = textMesh.get()) text->setText(info);
}

}  // namespace velmorine
