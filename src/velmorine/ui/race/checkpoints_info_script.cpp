/*
 * Uses the text already on the mesh as the record of what was last shown, so a difference from the
 * session's checkpoint text both updates the display and restarts the flash timer.
 */
#include "velmorine/ui/race/checkpoints_info_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void CheckpointsInfoScript::start() {
  textMesh = gameObject().getComponent<engine::TextMesh>();
  if (!textMesh)
    engine::log::warning("CheckpointsInfoScript: no TextMesh on \"" + gameObject().name() + "\"");
}

void CheckpointsInfoScript::update() {
  engine::TextMesh* text = textMesh.get();
  if (!text) return;
  const std::string& info = GameManager::instance().session().checkPointInfo;
  if (text->text() != info) {
    text->setText(info);
    text->setColor(engine::Color::red());
    frameCounter = 0;
    return;
  }
  // With kFlashFrames at 30, the 30th unchanged frame sets white; frames 60, 90 and so on only set
  // white again.
  ++frameCounter;
  if (frameCounter % kFlashFrames == 0) text->setColor(engine::Color::white());
}

}  // namespace velmorine
