#pragma once
// Records the races of a played game (`velmorine play`, menus and all) as `race` records its one
// race: each mission or free drive from the moment its scene replaces the last one to its result,
// kept in the replays folder (see best_runs.hpp). A race left before its result, or running when
// the game ends, is kept as unfinished; online races are not recorded (the other car comes over the
// network).
//
// The play loop calls beforeFrame and afterFrame around every frame and adds it as an engine
// module; the start state is noted when the old scene is gone and the race scene not yet made,
// which is where `race` notes it.
#include <functional>
#include <string>

#include "velmorine/driving/replay/race_recorder.hpp"

namespace velmorine {

class PlayRecorder : public engine::EngineModule, public ControlsRelay {
 public:
  void beforeFrame();
  void afterFrame();

  // The end of play: a race still running is kept as unfinished.
  void stop();

  bool recording() const { return recorder_.recording(); }
  // Called with each race kept (after it was saved), for whatever else wants it.
  std::function<void(const Replay&)> onRaceKept;

  void onSceneUnloaded() override;
  void onSceneLoaded() override;
  void onPhysicsStep(float dt) override { recorder_.onPhysicsStep(dt); }
  void controlsRead(const DriverControls& controls) override { recorder_.controlsRead(controls); }

 private:
  void finish(const std::string& result);
  RaceRecorder recorder_;
  std::string scene_;  // the scene the recording is for
  bool inFrame_ = false;
  bool startedInFrame_ = false;  // the frame that replaced the scene is not part of the race
};

}  // namespace velmorine
