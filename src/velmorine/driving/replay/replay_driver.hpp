#pragma once
// Plays a replay back as the race's driver.
//
// Exact playback (the `replay` command, a server verifying a run) puts the engine back where the
// race started (clocks, random source, stored settings and progress), feeds every recorded
// frame step and time scale to the frame loop, and hands the car the controls it read in each
// frame; the run then repeats the recorded one to the last bit. A frame where the car reads
// controls the recording does not have, or the other way round, marks the playback as diverged.
//
// As a plain driver (`--driver replay:FILE`) it only hands the car the recorded controls, one
// set per frame the car read them, on this run's own clock and settings.
//
// The caller puts a preference store in place that may be written (exact playback sets the
// recorded settings and progress in it; a real player's store is never the place).
#include <memory>
#include <string>

#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/driving/input/controls_relay.hpp"
#include "velmorine/driving/replay/replay_file.hpp"

namespace velmorine {

class ReplayDriver : public Driver, public ControlsRelay {
 public:
  ReplayDriver(Replay replay, bool exact);
  ~ReplayDriver() override;

  // "replay:FILE": the file read and checked, or null with the reason.
  static std::unique_ptr<ReplayDriver> fromFile(const std::string& path, std::string& error);

  const Replay& replay() const { return replay_; }
  bool exact() const { return exact_; }
  // The frame at which the playback stopped matching the recording ("" while it matches).
  const std::string& divergence() const { return divergence_; }

  void beforeScene() override;
  void begin() override;
  bool finished() const override;
  void end() override;
  void onPresent() override;
  // From begin to end: the car reads the recorded controls.
  void supplyControls(DriverControls& controls) override;

 private:
  void diverge(std::string why);

  Replay replay_;
  bool exact_;
  std::size_t frame_ = 0;  // frames handed to the loop (exact), or reads served (plain)
  std::size_t read_ = 0;
  bool readThisFrame_ = false;
  bool active_ = false;
  std::string divergence_;
};

}  // namespace velmorine
