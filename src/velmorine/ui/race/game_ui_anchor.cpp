/*
 * Derives the edge from the aspect ratio: 1920 by 1080 gives about 1.78, so x becomes 0.89 or
 * -0.89; a zero height keeps ratio 1.
 */
#include "velmorine/ui/race/game_ui_anchor.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"

namespace velmorine {

void GameUIAnchor::start() {
  const engine::Engine& e = engine::Engine::instance();
  if (e.screenHeight() > 0) ratio = float(e.screenWidth()) / float(e.screenHeight());
  engine::Vec3 p = transform().position();
  if (right) p.x = 0.5f * ratio;
  if (left) p.x = -0.5f * ratio;
  transform().setPosition(p);
}

}  // namespace velmorine
