/*
 * Ranks the player by comparing sample indices along one shared driving line. The line is chosen
 * once, on the first update that has both a player and robots; after that each car's index is
 * refreshed every frame, starting from its previous one, and the place follows from counting
 * larger indices.
 */
#include "velmorine/ui/race/race_position_script.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/driving/autopilot/driving_route.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/players/robot_player_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

// Player 40 against robots 55, 40 and 12 gives place 2: only 55 is greater, and a tie does not
// push the player back.
int RacePositionScript::place(int playerProgress, const std::vector<int>& robotProgress) {
  return 1 + static_cast<int>(std::count_if(robotProgress.begin(), robotProgress.end(),
                                            [&](int p) { return p > playerProgress; }));
}

void RacePositionScript::start() {
  text_ = gameObject().getComponent<engine::TextMesh>();
  GameManager& game = GameManager::instance();
  active_ = !GameManager::isOnline() && game.getCurrentLevel().gameType == "racing";
}

void RacePositionScript::update() {
  if (!active_) return;
  const RaceSession& race = GameManager::instance().session();
  HumanPlayerScript* human = race.humanPlayerScript.get();
  if (!human || race.robotPayerScripts.empty()) return;
  const engine::Vec3 at = human->transform().position();
  if (!pathReady_) {
    // Set before the lookup, so a mission without a usable line is not searched again each frame.
    pathReady_ = true;
    if (const DrivingRoute* route = DrivingRoute::nearestTo(at)) path_ = route->path();
    // Laps have no "ahead": on a closed line the place means nothing.
    if (path_.closed()) path_ = RoutePath();
  }
  if (path_.empty()) return;
  // Each car is looked for near where it was, so a line that passes close to itself does not
  // throw a car back or forward.
  player_ = path_.nearest(at, player_);
  // Existing indices are kept; new robots start at -1, as the player does.
  robots_.resize(race.robotPayerScripts.size(), -1);
  std::vector<int> ahead;
  for (std::size_t i = 0; i < race.robotPayerScripts.size(); ++i) {
    RobotPlayerScript* robot = race.robotPayerScripts[i].get();
    // A robot that is gone keeps its slot, so the other indices stay matched to their cars, but it
    // drops out of the total: with 2 of 3 robots left the text ends in "/ 3".
    if (!robot) continue;
    robots_[i] = path_.nearest(robot->transform().position(), robots_[i]);
    ahead.push_back(robots_[i]);
  }
  const std::string text =
      "POS " + std::to_string(place(player_, ahead)) + " / " + std::to_string(ahead.size() + 1);
  if (text == shown_) return;
  shown_ = text;
  if (engine::TextMesh* t = text_.get()) t->setText(shown_);
}

}  // namespace velmorine
