/*
 * Turns a Replay back into driving, in one of two modes fixed at construction. In exact mode
 * beforeScene() restores the recorded start state, begin() installs a frame source that serves the
 * recorded frames in order, and supplyControls() gives the car the controls of the frame just
 * served. onPresent() then checks that they were read. In plain mode the engine keeps its own
 * clock and supplyControls() walks through the recorded reads by itself.
 */
#include "velmorine/driving/replay/replay_driver.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/driving/session/race_choices.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/rate_us_util.hpp"

namespace velmorine {

ReplayDriver::ReplayDriver(Replay replay, bool exact) : replay_(std::move(replay)), exact_(exact) {}

// The frame source captures this, so it has to be removed before the object goes.
ReplayDriver::~ReplayDriver() { end(); }

std::unique_ptr<ReplayDriver> ReplayDriver::fromFile(const std::string& path, std::string& error) {
  auto replay = readReplayFile(path, error);
  if (!replay) return nullptr;
  return std::make_unique<ReplayDriver>(std::move(*replay), false);
}

void ReplayDriver::beforeScene() {
  if (!exact_) return;
  const ReplayHeader& h = replay_.header;
  GameSettings::setControlType(static_cast<GameSettings::controlType>(h.controlType));
  GameManager::instance().assists = {h.esp, h.abs, h.tc};
  setWeatherChoice(static_cast<WeatherChoice>(h.weather));
  PlayerModel::instance().setLevelStars(h.car, h.level, h.levelStars);
  PlayerModel::instance().setTotalStars(h.totalStars);
  if (h.ratingDone) RateUsUtil::setRatingDone();
  // Random state and clock are restored last, so nothing the setters above do can shift them.
  engine::Random::restore(h.random);
  engine::Engine::instance().restoreClockState(h.clock);
}

void ReplayDriver::begin() {
  active_ = true;
  frame_ = 0;
  read_ = 0;
  readThisFrame_ = false;
  if (exact_) {
    engine::Engine::instance().setFrameSource([this] {
      if (frame_ >= replay_.frames.size()) {
        diverge("the race ran past the recorded frames");
        return engine::Engine::kVirtualFrameSeconds;
      }
      // frame_ now stands one past the frame being run, which is why the other methods look at
      // frame_ - 1.
      const ReplayFrame& f = replay_.frames[frame_++];
      engine::Time::setTimeScale(f.timeScale);
      readThisFrame_ = false;
      return f.seconds;
    });
  }
}

void ReplayDriver::supplyControls(DriverControls& controls) {
  if (!active_) return;
  if (exact_) {
    const ReplayFrame* f = frame_ > 0 ? &replay_.frames[frame_ - 1] : nullptr;
    if (!f || !f->carRead) {
      diverge("the car read controls in frame " + std::to_string(frame_) +
              ", where the recording has none");
      return;
    }
    readThisFrame_ = true;
    controls = f->controls;
    return;
  }
  // Plain driver: the next recorded read, then standing still.
  while (read_ < replay_.frames.size() && !replay_.frames[read_].carRead) ++read_;
  // With reads in frames 0 and 2 but not in 1, the first call serves 0 and the second skips to 2.
  if (read_ < replay_.frames.size()) {
    controls = replay_.frames[read_++].controls;
  } else {
    // The assists in controls stay as the caller passed them.
    const DriverControls neutral;
    controls.roll = neutral.roll;
    controls.forward = controls.reverse = controls.handBrake = 0;
    controls.switchCamera = controls.refresh = 0;
  }
}

// Catches a read that did not happen; supplyControls() catches one too many.
void ReplayDriver::onPresent() {
  if (!active_ || !exact_ || frame_ == 0) return;
  const ReplayFrame& f = replay_.frames[std::min(frame_, replay_.frames.size()) - 1];
  if (f.carRead && !readThisFrame_)
    diverge("the car did not read its controls in frame " + std::to_string(frame_) +
            ", where the recording has them");
}

bool ReplayDriver::finished() const {
  // A plain driver stands still after the recording and lets the race or its time limit end.
  return exact_ && (frame_ >= replay_.frames.size() || !divergence_.empty());
}

void ReplayDriver::end() {
  if (!active_) return;
  active_ = false;
  if (exact_) engine::Engine::instance().setFrameSource(nullptr);
}

void ReplayDriver::diverge(std::string why) {
  // The first mismatch is kept, as later ones may just follow from it.
  if (divergence_.empty()) divergence_ = std::move(why);
}

}  // namespace velmorine
