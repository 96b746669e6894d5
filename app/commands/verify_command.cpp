/*
 * Registers the verify subcommand, whose callback turns the calling thread into a verifier until a
 * signal arrives. CLI11 invokes that callback while parsing, so the parse does not return before
 * runVerifier does. The endpoint and the name are checked before services start and the store
 * opens. The signal handler and the verifier loop share nothing but stopRequested.
 */
#include "commands/verify_command.hpp"

#include <atomic>
#include <csignal>

#include "app_context.hpp"
#include "engine/boards/board_names.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/redis/redis_client.hpp"
#include "verifier_host.hpp"

namespace velmorine::app {

namespace {
// At namespace scope because a signal handler is passed no context; storing to this flag is all
// the handler does.
std::atomic<bool> stopRequested{false};
extern "C" void requestVerifyStop(int) { stopRequested = true; }

struct VerifyArgs {
  std::string redis;
  std::string name;
  double claimAfter = 60;
};
}  // namespace

void addVerifyCommand(CLI::App& root) {
  // Static because CLI11 keeps references to these fields and the callback reads them after this
  // function has returned.
  static VerifyArgs args;
  auto* cmd = root.add_subcommand("verify", "Check submitted runs for the shared leaderboards");
  addGlobalOptions(*cmd);
  cmd->add_option("--redis", args.redis, "The leaderboards' Redis (HOST:PORT)")->required();
  cmd->add_option("--name", args.name,
                  "This verifier's name in the records (default: verify-<host>-<pid>)");
  cmd->add_option("--claim-after", args.claimAfter,
                  "Seconds after which a run another verifier took and did not finish is taken "
                  "over")
      ->check(CLI::Range(1.0, 86400.0))
      ->capture_default_str();
  cmd->callback([] {
    std::string error;
    std::optional<engine::RedisEndpoint> endpoint = engine::parseRedisEndpoint(args.redis, error);
    if (!endpoint) throw UsageError("--redis: " + error);
    if (!args.name.empty() && !engine::validBoardName(args.name))
      throw UsageError("--name: use letters, digits, '_', '-' and '/' (at most 48)");
    startServices();
    engine::Analytics::closeFile();  // the runs it plays are not this machine's player's
    std::unique_ptr<engine::LeaderboardStore> store = engine::openRedisLeaderboard(*endpoint);
    engine::VerifierOptions options;
    options.name = args.name.empty() ? verifierName("verify") : args.name;
    options.claimAfterSeconds = args.claimAfter;
    options.heartbeatSeconds = 1;
    // Cleared before the handlers go in; the other order could erase a signal that arrived in
    // between.
    stopRequested = false;
    std::signal(SIGINT, requestVerifyStop);
    std::signal(SIGTERM, requestVerifyStop);
    runVerifier(*store, options, stopRequested);
  });
}

}  // namespace velmorine::app
