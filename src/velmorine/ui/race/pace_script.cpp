/*
 * Compares the newest split of the running race with two references fixed at the start: the pace
 * of the next star and the splits of the best stored run. The number of splits already shown is
 * the only progress kept, so a growing session list triggers the display and a shrinking one
 * signals a new race.
 */
#include "velmorine/ui/race/pace_script.hpp"

#include <string>

#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/replay/best_runs.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/star_pace.hpp"

namespace velmorine {
namespace {

void show(engine::Ref<engine::TextMesh>& mesh, const std::string& text, engine::Color color) {
  if (engine::TextMesh* t = mesh.get()) {
    t->setText(text);
    t->setColor(color);
  }
}

}  // namespace

void PaceScript::start() {
  // Both lines are blanked before the activity check, so a mission without pace does not keep the
  // authored text.
  show(starText, "", kAhead);
  show(bestText, "", kAhead);
  GameManager& game = GameManager::instance();
  const Level& level = game.getCurrentLevel();
  active_ = game.gameType == GameManager::GameType::NONE && star_pace::hasPace(level);
  if (!active_) return;
  const std::string car = Registry::getSelectedVehicle();
  targetStars_ = star_pace::nextStar(level, PlayerModel::instance().getLevelStars(car, level.id));
  if (std::optional<Replay> best = BestRuns::best(car, level.id))
    bestSplits_ = std::move(best->splits);
  // Splits already in the session count as shown; only later ones trigger the display.
  shown_ = game.session().splits.size();
}

void PaceScript::update() {
  if (!active_) return;
  const std::vector<float>& splits = GameManager::instance().session().splits;
  // With 5 shown and a list of 1, the count drops to 0, and the check below then sees 1 as new.
  if (splits.size() < shown_) shown_ = 0;  // a new race in the same scene
  if (splits.size() == shown_) return;
  // If several splits arrive within one frame, only the latest is displayed.
  shown_ = splits.size();
  showSplit(static_cast<int>(shown_));
}

void PaceScript::showSplit(int split) {
  GameManager& game = GameManager::instance();
  // Split numbers start at 1 and the list at 0, so split 3 reads element 2.
  const float at = game.session().splits[static_cast<std::size_t>(split - 1)];
  SplitMoment m;
  m.split = split;
  m.sinceRelease = at;
  m.clock = game.session().splitClock;
  m.releaseDelay = game.session().releaseTime - game.session().gameStartTime;
  const Level& level = game.getCurrentLevel();
  if (std::optional<float> behind = star_pace::behindStar(level, targetStars_, m))
    show(starText,
         std::to_string(targetStars_) + (targetStars_ > 1 ? " STARS " : " STAR ") +
             star_pace::deltaText(*behind),
         *behind > 0 ? kBehind : kAhead);
  if (static_cast<std::size_t>(split) <= bestSplits_.size()) {
    // A run at 41.2 against a best of 42.0 gives -0.8 and kAhead; an exact tie also counts as
    // ahead.
    const float behind = at - bestSplits_[static_cast<std::size_t>(split - 1)];
    show(bestText, "BEST " + star_pace::deltaText(behind), behind > 0 ? kBehind : kAhead);
  } else {
    show(bestText, "", kAhead);
  }
}

}  // namespace velmorine
