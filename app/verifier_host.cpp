/*
 * Runs the verifier loop on the calling thread, with the headless simulation set up first.
 * runVerifier blocks until its stop flag is seen; VerifierThread wraps it for a process that has
 * other work.
 */
#include "verifier_host.hpp"

#include <unistd.h>

#include "engine/host/platform_run.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/online/mission_boards.hpp"

namespace velmorine::app {

std::string verifierName(const std::string& prefix) {
  char host[64] = {};
  // One byte less than the array, so a truncated name still ends in the zero the array was filled
  // with. On failure the host part is empty, as in "verify--4211".
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string name = prefix + "-";
  for (const char* c = host; *c; ++c)
    name += (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-') ? *c : '_';
  return name + "-" + std::to_string(getpid());
}

void runVerifier(engine::LeaderboardStore& store, const engine::VerifierOptions& options,
                 const std::atomic<bool>& stop) {
  registerGameComponents();
  engine::registerVehicleComponents();
  // Held to the end of the function, so it outlives the loop declared after it.
  std::unique_ptr<engine::PlatformRun> platform = engine::PlatformRun::start({});
  if (!platform) {
    engine::log::error("verifier " + options.name + ": the headless simulation cannot start");
    return;
  }
  engine::log::info("verifier " + options.name + " checks runs");
  engine::VerifierLoop loop(store, options,
                            [](const engine::QueuedRun& run) { return checkRun(run.run.replay); });
  loop.run(stop);
  const engine::VerifierCounters& c = loop.counters();
  engine::log::info("verifier " + options.name + " stopped: " + std::to_string(c.checked) +
                    " runs checked, " + std::to_string(c.listed) + " listed, " +
                    std::to_string(c.rejected) + " rejected");
}

VerifierThread::VerifierThread(OpenStore open, engine::VerifierOptions options) {
  // Captures this for stop_, which stays valid because the class cannot be copied and the
  // destructor joins. The store is opened and destroyed on the new thread.
  thread_ = std::thread([this, open = std::move(open), options = std::move(options)] {
    std::unique_ptr<engine::LeaderboardStore> store = open();
    if (!store) return;
    runVerifier(*store, options, stop_);
  });
}

VerifierThread::~VerifierThread() {
  // The flag has to be set before the join, which then waits for runVerifier to return.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace velmorine::app
