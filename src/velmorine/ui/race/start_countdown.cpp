/*
 * Works out the countdown text anew each frame from game time and touches the text mesh only when
 * the result changes. The first frame that finds the car out, or the online race started, is kept
 * in goAt_, and "GO!" is timed from there.
 */
#include "velmorine/ui/race/start_countdown.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/session/game_play_controller.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

std::string StartCountdown::textAt(float sinceStart, float wait, float sinceGo) {
  if (sinceGo >= 0) return sinceGo < kGoSeconds ? "GO!" : "";
  if (wait <= 0 || sinceStart < 0) return "";
  // With a wait of 3, 1.5 seconds in gives 3 - 1 = 2; the clamp holds "1" if the car comes late.
  const int n = 3 - static_cast<int>(std::floor(sinceStart / (wait / 3)));
  return std::to_string(std::clamp(n, 1, 3));
}

void StartCountdown::start() { text_ = gameObject().getComponent<engine::TextMesh>(); }

void StartCountdown::update() {
  GameManager& game = GameManager::instance();
  const float now = engine::Time::time();
  const bool online = GameManager::isOnline();
  const bool out =
      online ? game.session().isGameStarted : game.session().humanPlayerScript.get() != nullptr;
  if (out && goAt_ < 0) goAt_ = now;
  std::string text;
  // Online, no digits show before the start; a finished race clears the text.
  if (!game.session().isGameFinished && (online ? out : true))
    text = textAt(now - game.session().gameStartTime,
                  GamePlayController::kFirstWait + GamePlayController::kOfflineWait,
                  goAt_ < 0 ? -1 : now - goAt_);
  if (text == shown_) return;
  shown_ = text;
  if (engine::TextMesh* t = text_.get()) t->setText(shown_);
}

}  // namespace velmorine
