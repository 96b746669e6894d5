/*
 * Ties an online race to the engine's frame loop: the session registers the network module and
 * itself, switches the engine clock and watches for a connection that does not come about.
 * onEvents() decides on the clock and the timeout, and onPresent() paces frames while the real
 * clock is on. finish() closes the connection by servicing the client itself, and the destructor
 * calls it before the modules are removed. ensureServer() stands apart and blocks its caller while
 * it probes for a server.
 */
#include "velmorine/online/online_session.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/net/network_module.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/monotonic_clock.hpp"
#include "velmorine/online/online_match.hpp"
#include "velmorine/online/online_rules.hpp"
#include "velmorine/online/register_online.hpp"
#include "velmorine/online/vehicle_script.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {
// Keeps a planned time for the next frame and sleeps up to it, so small delays don't add up. At 50
// frames per second, with next_ at 10.00 and the clock at 10.01, the plan moves to 10.02 and the
// sleep is about 0.01 s.
void RealTimePacer::onPresent() {
  const int fps = engine::Time::targetFrameRate() > 0 ? engine::Time::targetFrameRate() : 60;
  const double period = 1.0 / fps;
  const double now = engine::monotonicSeconds();
  // On the first frame, or when more than a whole period late, the plan restarts from now;
  // otherwise a long stall would be followed by a burst of frames without sleep.
  if (next_ <= 0 || now - next_ > period) next_ = now;
  next_ += period;
  const double wait = next_ - engine::monotonicSeconds();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

bool ensureServer(const std::string& address, double seconds) {
  const std::string target = address.empty() ? engine::defaultServerAddress() : address;
  {
    // The probe has its own client, apart from the game's, and its block ends before a server is
    // started below.
    engine::NetworkClient probe;
    if (probe.connect(kOnlineVersion, target)) {
      const double end = engine::monotonicSeconds() + seconds;
      // Ends on a connection, on a failed attempt or when the time is up. The client makes
      // progress through service(), so the loop has to keep calling it.
      while (!probe.isConnected() && probe.state() != engine::ClientState::Disconnected &&
             engine::monotonicSeconds() < end) {
        probe.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (probe.isConnected()) {
        probe.disconnect();
        return true;
      }
    }
  }
  engine::NetworkModule& net = engine::NetworkModule::instance();
  if (!net.startEmbeddedServer(target, onlineRoomRules())) {
    engine::log::warning("online: no room server answers at " + target +
                         " and none could be started here");
    return false;
  }
  engine::log::info("online: no room server answered at " + target +
                    "; serving rooms in this process");
  return true;
}

OnlineSession::OnlineSession(Options options) : options_(std::move(options)) {
  // Has to come first: the match fetched on the next line is used without a null check.
  registerOnlineComponents();
  OnlineMatch* match = OnlineMatch::installed();
  match->setServerAddress(options_.server);
  match->setServeWhenNoneAnswers(options_.serveWhenNoneAnswers);
  VehicleScript::resetFollowStats();
  startedAt_ = engine::monotonicSeconds();
  engine::Engine& eng = engine::Engine::instance();
  eng.addModule(&engine::NetworkModule::instance());
  eng.addModule(this);
  if (!options_.onlyInOnlineRaces) {
    // With the real clock set from the start, onEvents() leaves it alone, as it switches clocks
    // for onlyInOnlineRaces alone.
    eng.setClock(engine::Engine::Clock::Real);
    realClock_ = true;
  }
}

OnlineSession::~OnlineSession() {
  // Must run while the network module is still registered and the match can still leave its room.
  finish();
  engine::Engine& eng = engine::Engine::instance();
  eng.removeModule(this);
  eng.removeModule(&engine::NetworkModule::instance());
}

bool OnlineSession::onlineRaceRunning() const {
  return GameManager::instance().session().controller &&
         GameManager::instance().gameType == GameManager::GameType::ONLINE;
}

void OnlineSession::onEvents() {
  const bool online = onlineRaceRunning();
  // Comparing with realClock_ limits setClock() to the frames where an online race begins or ends.
  if (options_.onlyInOnlineRaces && online != realClock_) {
    // The other player's program shares the real clock; menus and offline races keep theirs.
    realClock_ = online;
    engine::Engine::instance().setClock(online ? engine::Engine::Clock::Real
                                               : engine::Engine::Clock::Virtual);
  }
  OnlineMatch* match = OnlineMatch::installed();
  // Outside an online race, or once connected, the waiting time is cleared, so that the next race
  // counts from its own start.
  if (!online || !match || match->everConnected()) {
    tryingSince_ = 0;
    return;
  }
  const double now = engine::monotonicSeconds();
  if (tryingSince_ == 0) tryingSince_ = now;
  // With a timeout of 10 and a first try at 5.0 s, the run ends at the first frame from 15.0 s on.
  // gaveUp_ keeps the warning and the quit request from being repeated.
  if (options_.connectTimeout > 0 && !gaveUp_ && now - tryingSince_ >= options_.connectTimeout) {
    gaveUp_ = true;
    engine::log::warning(unreachedLine());
    engine::Engine::instance().requestQuit();
  }
}

void OnlineSession::onPresent() {
  // Frames on the virtual clock are not slowed down.
  if (options_.pace && realClock_) pacer_.onPresent();
}

std::string OnlineSession::unreachedLine() const {
  const OnlineMatch* match = OnlineMatch::installed();
  if (!match || match->everConnected() || match->connectAttempts() == 0) return {};
  // Falls back to the session's start when no try is being timed.
  const double since = tryingSince_ > 0 ? tryingSince_ : startedAt_;
  char line[256];
  std::snprintf(line, sizeof line,
                "online: no room server answered at %s (%d connection attempts in %.1f s)",
                match->client().serverAddress().c_str(), match->connectAttempts(),
                engine::monotonicSeconds() - since);
  return line;
}

void OnlineSession::finish(double seconds) {
  // The destructor calls this again after an explicit call; the second call does nothing.
  if (finished_) return;
  finished_ = true;
  engine::NetworkClient& client = engine::NetworkModule::instance().client();
  if (OnlineMatch* match = OnlineMatch::installed()) match->exitingGame();
  const double end = engine::monotonicSeconds() + seconds;
  // exitingGame() merely begins the departure. Servicing goes on here so that it can complete, and
  // the time limit keeps a silent server from holding up the exit.
  while (client.state() != engine::ClientState::Disconnected && engine::monotonicSeconds() < end) {
    client.service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const VehicleScript::FollowStats& s = VehicleScript::followStats();
  if (client.connectAttempts() == 0 && s.records == 0) return;  // no online race was played
  const engine::ClientStats net = client.stats();
  // The lower bound keeps the rates below from dividing by zero.
  const double elapsed = std::max(engine::monotonicSeconds() - startedAt_, 1e-3);
  char line[400];
  // Rates are averages since the session was created, with 1000 bytes to the kB: 500000 bytes over
  // 10 s are logged as 50.00 kB/s.
  std::snprintf(
      line, sizeof line,
      "online: opponent's car followed over %lld records, position error mean %.3f m, max %.3f m "
      "at the newest of each of %lld packets; %llu records sent, %llu received; %.2f kB/s sent, "
      "%.2f kB/s received over %.1f s",
      static_cast<long long>(s.records), s.meanError(), s.maxError,
      static_cast<long long>(s.samples), static_cast<unsigned long long>(net.statesSent),
      static_cast<unsigned long long>(net.statesReceived),
      static_cast<double>(net.bytesSent) / 1000.0 / elapsed,
      static_cast<double>(net.bytesReceived) / 1000.0 / elapsed, elapsed);
  engine::log::info(line);
}

}  // namespace velmorine
