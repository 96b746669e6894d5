/*
 * Plays a time-ordered list of events into the engine's input, a batch each frame. onEvents lifts
 * the previous frame's taps, plays what has fallen due, then updates the touches. A hand-over
 * event stores a driver's name, which startDelegate turns into a running engine module once the
 * session has a controller, at once or when a scene loads. That delegate stops with the scene or
 * with end(), while the timeline runs on its own clock.
 */
#include "velmorine/driving/drivers/scripted_driver.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

ScriptedDriver::ScriptedDriver(std::vector<TimelineEvent> events) : events_(std::move(events)) {}

std::unique_ptr<ScriptedDriver> ScriptedDriver::fromFile(const std::string& path,
                                                         std::string& error) {
  TimelineParse parse = loadTimeline(path);
  if (!parse.ok()) {
    error = parse.error;
    return nullptr;
  }
  return std::make_unique<ScriptedDriver>(std::move(parse.events));
}

void ScriptedDriver::begin() {
  beganAt_ = engine::Time::unscaledTime();
  begun_ = true;
  next_ = 0;
  quit_ = false;
}

void ScriptedDriver::end() {
  touches_.releaseAll();
  for (const std::string& key : keysDown_) engine::Input::inputUp(key);
  keysDown_.clear();
  tapsToLift_.clear();
  stopDelegate();
}

// The name stays pending until the session has a controller, and a running delegate is not
// replaced. It is cleared even when makeDriver fails, so a bad name is reported once, not at each
// scene load.
void ScriptedDriver::startDelegate() {
  if (handOver_.empty() || delegate_ || !GameManager::instance().session().controller) return;
  std::string error;
  delegate_ = makeDriver(handOver_, error);
  handOver_.clear();
  if (!delegate_) {
    engine::log::error("timeline: cannot hand the race over: " + error);
    return;
  }
  engine::Engine::instance().addModule(delegate_.get());
  delegate_->begin();
}

void ScriptedDriver::stopDelegate() {
  if (!delegate_) return;
  delegate_->end();
  // The engine was given a raw pointer, so the module is taken out before the delegate is
  // destroyed.
  engine::Engine::instance().removeModule(delegate_.get());
  delegate_.reset();
}

void ScriptedDriver::onSceneLoaded() { startDelegate(); }
void ScriptedDriver::onSceneUnloaded() { stopDelegate(); }

double ScriptedDriver::elapsed() const {
  return begun_ ? engine::Time::unscaledTime() - beganAt_ : 0.0;
}

void ScriptedDriver::onEvents() {
  if (!begun_) begin();
  // A tap's finger stays down for exactly one frame.
  for (const std::string& control : tapsToLift_) touches_.release(control);
  tapsToLift_.clear();

  const double now = elapsed() + 1e-9;
  // A late frame catches up in order: with events at 0.5 and 0.6 s pending, a frame at 0.7 s plays
  // both. Events after a quit stay unplayed.
  while (!quit_ && next_ < events_.size() && events_[next_].t <= now) {
    const TimelineEvent& e = events_[next_++];
    switch (e.kind) {
      case TimelineEvent::Kind::Press: touches_.hold(e.control); break;
      case TimelineEvent::Kind::Release: touches_.release(e.control); break;
      case TimelineEvent::Kind::Tap:
        touches_.release(e.control);
        touches_.hold(e.control);
        tapsToLift_.push_back(e.control);
        break;
      case TimelineEvent::Kind::KeyDown:
        engine::Input::inputDown(e.control);
        keysDown_.push_back(e.control);
        break;
      case TimelineEvent::Kind::KeyUp:
        engine::Input::inputUp(e.control);
        // Drops every entry of the key, so after two key-downs a single key-up leaves end()
        // nothing to lift.
        std::erase(keysDown_, e.control);
        break;
      case TimelineEvent::Kind::KeyTap:
        engine::Input::inputDown(e.control);
        engine::Input::inputUp(e.control);
        break;
      case TimelineEvent::Kind::Tilt:
        engine::Input::setGyroEnabled(true);
        engine::Input::setGyroRoll(e.tilt);
        break;
      case TimelineEvent::Kind::Quit: quit_ = true; break;
      case TimelineEvent::Kind::HandOver:
        handOver_ = e.control;
        startDelegate();  // a race already running is handed over at once
        break;
    }
  }
  touches_.update();
}

}  // namespace velmorine
