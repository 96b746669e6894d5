/*
 * Collects a race into one Replay. start() fills the header with the state the race begins from,
 * beforeFrame() and afterFrame() build and store one frame between them, and physics steps add the
 * ghost's poses. The controls enter the open frame through controlsRead(), so that call has to
 * fall between the two frame calls. finish() stops the recording, adds the result and moves the
 * Replay out.
 */
#include "velmorine/driving/replay/race_recorder.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/replay/content_version.hpp"
#include "velmorine/driving/session/race_choices.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/race_session.hpp"
#include "velmorine/services/rate_us_util.hpp"

namespace velmorine {

void RaceRecorder::start(const std::string& car, int level, int gameType, const std::string& scene,
                         const std::string& levelScene) {
  replay_ = Replay{};
  ReplayHeader& h = replay_.header;
  h.contentVersion = contentVersion();
  h.car = car;
  h.level = level;
  h.gameType = gameType;
  h.scene = scene;
  h.levelScene = levelScene;
  // Random state and clock have to be taken before the scene loads: exact playback restores both
  // at that same point.
  h.random = engine::Random::state();
  h.clock = engine::Engine::instance().clockState();
  h.controlType = static_cast<int>(GameSettings::getControlType());
  h.weather = static_cast<int>(weatherChoice());
  const GameSettings::Assists& assists = GameManager::instance().assists;
  h.esp = assists.esp;
  h.abs = assists.abs;
  h.tc = assists.tc;
  h.levelStars = PlayerModel::instance().getLevelStars(car, level);
  h.totalStars = PlayerModel::instance().getTotalStars();
  h.ratingDone = RateUsUtil::isRatingDone();
  recording_ = true;
  overflow_ = false;
  steps_ = 0;
}

void RaceRecorder::controlsRead(const DriverControls& controls) {
  if (!recording_) return;
  frame_.carRead = true;
  frame_.controls = controls;
  if (controls.refresh > 0) samplePose();  // where the car was before the repair moves it
}

// A fresh frame keeps the last frame's carRead and controls from leaking into one where the car
// reads nothing. The time scale is noted before the frame runs, the point at which playback sets
// it again.
void RaceRecorder::beforeFrame() {
  frame_ = ReplayFrame{};
  frame_.timeScale = engine::Time::timeScale();
}

void RaceRecorder::afterFrame() {
  if (!recording_ || overflow_) return;
  // A full list sets overflow_ and stops the frames, while the ghost's poses go on being sampled.
  if (replay_.frames.size() >= replay_limits::kMaxFrames) {
    overflow_ = true;
    return;
  }
  frame_.seconds = engine::Engine::instance().frameSeconds();
  replay_.frames.push_back(frame_);
  if (frame_.controls.refresh > 0) samplePose();  // and where it put the car
}

namespace {

// The race being recorded: the active scene's.
const RaceSession& race() { return RaceSession::of(engine::Engine::instance().activeScene()); }

}  // namespace

// Poses must be added in time order, because readPoses refuses a pose earlier than the one before
// it.
void RaceRecorder::samplePose() {
  HumanPlayerScript* human = race().humanPlayerScript.get();
  if (!human || replay_.poses.size() >= replay_limits::kMaxPoses) return;
  const engine::Transform& t = human->gameObject().transform();
  const double step = engine::Engine::instance().clockState().fixedTime;
  replay_.poses.push_back(
      {static_cast<float>(step) - race().gameStartTime, t.position(), t.rotation()});
}

void RaceRecorder::onPhysicsStep(float) {
  // The counter moves on inside the test, so after start() the steps 0, 5, 10 and so on give a
  // pose.
  if (!recording_ || steps_++ % kStepsPerPose != 0) return;
  HumanPlayerScript* human = race().humanPlayerScript.get();
  if (!human || replay_.poses.size() >= replay_limits::kMaxPoses) return;
  const engine::Transform& t = human->gameObject().transform();
  replay_.poses.push_back(
      {engine::Time::time() - race().gameStartTime, t.position(), t.rotation()});
}

Replay RaceRecorder::finish(const std::string& result, int stars, float timerTime,
                            double raceSeconds) {
  if (recording_) samplePose();  // the ghost ends where the car did
  recording_ = false;
  ReplayHeader& h = replay_.header;
  h.result = result;
  h.stars = stars;
  h.timerTime = timerTime;
  h.raceSeconds = raceSeconds;
  // The splits come from the active scene's session, so finish() has to run while the race scene
  // is still active.
  replay_.splits = race().splits;
  // A cut list of frames could not repeat the whole race, so none is kept; header, poses and
  // splits stay.
  if (overflow_) replay_.frames.clear();
  return std::move(replay_);
}

}  // namespace velmorine
