#pragma once
// Online races run by a command: the process-wide network client serviced in the frame loop, a
// real-time clock paced to the race's frame rate while an online race runs (both players must
// race in the same time, also headless), and at the end a clean departure: the room is left and
// the connection closed after the last remote calls went out.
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

class OnlineSession : public engine::EngineModule {
 public:
  struct Options {
    std::string server;  // "host:port"; empty: the configured default
    bool pace = false;   // pace frames to real time (headless runs; a window paces itself)
    bool onlyInOnlineRaces = false;     // the real clock only while an online race scene runs
    bool serveWhenNoneAnswers = false;  // no server at this machine's address: serve rooms here
    // Give up (quit the run) when no connection got through within this many seconds; 0: never.
    double connectTimeout = 0;
  };

  explicit OnlineSession(Options options);
  ~OnlineSession() override;
  OnlineSession(const OnlineSession&) = delete;
  OnlineSession& operator=(const OnlineSession&) = delete;

  void onEvents() override;
  void onPresent() override;

  // Leaves the room and disconnects, servicing the client until it is disconnected (at most
  // `seconds`), then logs how closely the opponent's car followed its stream.
  void finish(double seconds = 3.0);

  // The online race never reached the server: how the attempts went, in one line; empty when it
  // did reach it (or never tried).
  std::string unreachedLine() const;

 private:
  bool onlineRaceRunning() const;

  Options options_;
  RealTimePacer pacer_;
  bool realClock_ = false;
  double startedAt_ = 0;
  double tryingSince_ = 0;  // when the current online race began trying to connect
  bool gaveUp_ = false;
  bool finished_ = false;
};

}  // namespace velmorine
