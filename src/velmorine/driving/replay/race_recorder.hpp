#pragma once
// Writes a race down as it runs, for its replay (see replay_file.hpp). The race runner starts it
// right before the race scene loads, calls it around every frame, and takes the replay at the
// end; as an engine module it also samples the player's car ten times a second of game time for
// the ghost, and at the end and around every repair, which moves the car at once. As a
// ControlsRelay it writes down the controls the car read, while it records.
#include <string>

#include "engine/core/engine_module.hpp"
#include "velmorine/driving/input/controls_relay.hpp"
#include "velmorine/driving/replay/replay_file.hpp"

namespace velmorine {

class RaceRecorder : public engine::EngineModule, public ControlsRelay {
 public:
  static constexpr int kStepsPerPose = 5;  // 0.1 s of game time

  RaceRecorder() = default;
  RaceRecorder(const RaceRecorder&) = delete;
  RaceRecorder& operator=(const RaceRecorder&) = delete;

  // Notes the start state (clocks, random source, stored settings and progress) of the race
  // about to load: `car`, the mission `level` and its `levelScene`, played in `scene`.
  void start(const std::string& car, int level, int gameType, const std::string& scene,
             const std::string& levelScene);
  void beforeFrame();
  void afterFrame();
  // Stops listening and hands over the replay, with the recorded result in its header. Empty
  // frames mean the run was too long to keep.
  Replay finish(const std::string& result, int stars, float timerTime, double raceSeconds);

  bool recording() const { return recording_; }

  void onPhysicsStep(float dt) override;
  void controlsRead(const DriverControls& controls) override;

 private:
  void samplePose();
  Replay replay_;
  ReplayFrame frame_;
  bool recording_ = false;
  bool overflow_ = false;
  long steps_ = 0;
};

}  // namespace velmorine
