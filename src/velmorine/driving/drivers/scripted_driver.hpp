#pragma once
// The scripted player: plays a timeline (see timeline.hpp) through the real input. A press or a
// tap puts a finger down at the named control object's screen position (through the camera that
// draws it), a release lifts it, a key goes down and up through the game's key bindings, a tilt
// sets the device roll (and switches the gyroscope on), and quit ends the run. Time is unscaled,
// counted from begin(), so a paused race's timeline goes on; as an engine module it keeps playing
// across scene loads.
#include <memory>
#include <string>
#include <vector>

#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/driving/drivers/timeline.hpp"
#include "velmorine/driving/input/control_touches.hpp"

namespace velmorine {

class ScriptedDriver : public Driver {
 public:
  static constexpr int kFirstContactId = 2000;

  explicit ScriptedDriver(std::vector<TimelineEvent> events);
  // Null, with the file and line of the problem in `error`, when the file cannot be used.
  static std::unique_ptr<ScriptedDriver> fromFile(const std::string& path, std::string& error);

  void begin() override;
  void end() override;
  bool finished() const override { return quit_; }
  void onEvents() override;
  // A race scene that starts after a hand-over is driven by the named driver until it ends.
  void onSceneLoaded() override;
  void onSceneUnloaded() override;
  // The driver currently running a handed-over race, or null.
  Driver* handedOverTo() const { return delegate_.get(); }

  // Seconds of unscaled time since begin().
  double elapsed() const;
  std::size_t eventsPlayed() const { return next_; }

 private:
  std::vector<TimelineEvent> events_;
  std::size_t next_ = 0;
  double beganAt_ = 0;
  bool begun_ = false;
  bool quit_ = false;
  ControlTouches touches_{kFirstContactId};
  std::vector<std::string> tapsToLift_;  // taps put down in the previous frame
  std::vector<std::string> keysDown_;    // keys held down by the timeline
  std::string handOver_;                 // driver for the next race
  std::unique_ptr<Driver> delegate_;
  void startDelegate();
  void stopDelegate();
};

}  // namespace velmorine
