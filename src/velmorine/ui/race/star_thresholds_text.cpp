/*
 * Rewrites the object's text on every activation, so a level chosen since the last one is picked
 * up.
 */
#include "velmorine/ui/race/star_thresholds_text.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/star_pace.hpp"

namespace velmorine {

void StarThresholdsText::onEnable() {
  engine::TextMesh* text = gameObject().getComponent<engine::TextMesh>();
  if (!text) return;
  GameManager& game = GameManager::instance();
  // Game type NONE means a mission; other types clear the text.
  const bool mission = game.gameType == GameManager::GameType::NONE;
  text->setText(mission ? star_pace::thresholdsText(game.getCurrentLevel()) : "");
}

}  // namespace velmorine
