#pragma once
// One online race run by a command (`velmorine race --mode online`): the process-wide network
// client serviced in the frame loop, a real-time clock paced to the race's frame rate (both
// phones must race in the same time, also headless), and at the end a clean departure: the room
// is left and the connection closed after the last remote calls went out.
#include <string>

#include "engine/core/engine_module.hpp"

namespace velmorine {

// Sleeps after each frame so frames follow the target frame rate (60 when none is set).
class RealTimePacer : public engine::EngineModule {
 public:
  void onPresent() override;

 private:
  double next_ = 0;
};

// True when a room server answers at `address` (empty: the configured default) within
// `seconds`; otherwise starts one in the background of this process when the address names this
// machine (an online game played on one computer). False when there is none and none could start.
bool ensureServer(const std::string& address, double seconds = 1.0);

class OnlineSession {
 public:
  // `server` "host:port" (empty: the configured default). `pace`: add the pacer (headless runs;
  // a window paces itself).
  OnlineSession(std::string server, bool pace);
  ~OnlineSession();
  OnlineSession(const OnlineSession&) = delete;
  OnlineSession& operator=(const OnlineSession&) = delete;

  // Leaves the room and disconnects, servicing the client until it is disconnected (at most
  // `seconds`), then logs how closely the opponent's car followed its stream.
  void finish(double seconds = 3.0);

 private:
  RealTimePacer pacer_;
  bool pace_;
  double startedAt_ = 0;
  bool finished_ = false;
};

}  // namespace velmorine
