/*
 * Drives a RaceRecorder through a play session, cutting the run of frames into one recording per
 * race. A scene unload closes the running recording and starts the next, a scene load drops it if
 * the scene is not the race's, and a finished race, another unload or stop ends it through finish,
 * which saves it. The frame flags keep the frame that swapped scenes out of the recording.
 */
#include "velmorine/driving/replay/play_recorder.hpp"

#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/replay/best_runs.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void PlayRecorder::beforeFrame() {
  inFrame_ = true;
  recorder_.beforeFrame();
}

void PlayRecorder::afterFrame() {
  inFrame_ = false;
  if (startedInFrame_) {
    startedInFrame_ = false;
    return;
  }
  if (!recorder_.recording()) return;
  // Runs before the result is checked, so the frame that decided the race is recorded too.
  recorder_.afterFrame();
  GameManager& game = GameManager::instance();
  if (game.session().isGameFinished) finish(game.session().isWin ? "win" : "loss");
}

void PlayRecorder::stop() {
  if (recorder_.recording() && !startedInFrame_) finish("unfinished");
}

void PlayRecorder::onSceneUnloaded() {
  // The old race must be closed before start below reuses the same recorder.
  if (recorder_.recording()) finish("unfinished");
  GameManager& game = GameManager::instance();
  if (game.gameType == GameManager::GameType::ONLINE) return;
  // The scene about to load is the current level's when a race starts (menu, retry, next).
  const Level& level = game.getCurrentLevel();
  const std::string car = Registry::getSelectedVehicle();
  if (car.empty()) return;
  recorder_.start(car, level.id, static_cast<int>(game.gameType), level.scene, level.scene);
  scene_ = level.scene;
  // True only for a swap inside a frame; a start between frames has no partial frame to skip.
  startedInFrame_ = inFrame_;
}

void PlayRecorder::onSceneLoaded() {
  if (!recorder_.recording() || engine::SceneManager::activeSceneName() == scene_) return;
  recorder_.finish("unfinished", 0, 0, 0);  // not a race after all (the menu): dropped
}

void PlayRecorder::finish(const std::string& result) {
  const RaceSession& race = GameManager::instance().session();
  const int stars = result == "win" ? race.levelStars() : 0;
  Replay replay =
      recorder_.finish(result, stars, race.timerTime, engine::Time::time() - race.gameStartTime);
  // A recording without frames is neither saved nor announced.
  if (replay.frames.empty()) return;
  std::string error;
  if (!BestRuns::save(replay, error)) {
    engine::log::warning("replay not kept: " + error);
    return;
  }
  if (onRaceKept) onRaceKept(replay);
}

}  // namespace velmorine
