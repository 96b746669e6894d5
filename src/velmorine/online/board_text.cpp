/*
 * Picks the mission's board when its object is enabled and asks the session for it once. update()
 * then rebuilds the text from the session's current view, so answers show up without a callback.
 */
#include "velmorine/online/board_text.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/online/board_session.hpp"
#include "velmorine/online/mission_boards.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void BoardText::onEnable() {
  // Cleared first, so an object enabled again in another game type does not keep the previous
  // board.
  board_.clear();
  GameManager& game = GameManager::instance();
  BoardSession* session = BoardSession::active();
  if (session && game.gameType == GameManager::GameType::NONE) {
    board_ = missionBoard(Registry::getSelectedVehicle(), game.getCurrentLevel().id);
    session->ask(board_);
  }
  update();
}

void BoardText::update() {
  engine::TextMesh* text = gameObject().getComponent<engine::TextMesh>();
  if (!text) return;
  std::string shown;
  if (BoardSession* session = BoardSession::active(); session && !board_.empty()) {
    shown = boardText(session->view(board_),
                      GameManager::instance().getCurrentLevel().gameTimeLimit > 0);
    if (showSubmission && !session->submission().empty()) shown += "\n" + session->submission();
  }
  // Written only when it differs, so an unchanged board leaves the mesh alone.
  if (text->text() != shown) text->setText(shown);
}

}  // namespace velmorine
