/*
 * Runs the online room server in the foreground until a signal asks it to stop. The command's
 * callback checks the Redis and address options, completes the static server config with the room
 * rules and the leaderboard store, and hands it to runRoomServer, while a VerifierThread checks
 * runs beside it. The signal handler and the serving loop share one atomic flag. Options are
 * checked before the services start, and the verifier is gone before they stop.
 */
#include "commands/serve_command.hpp"

#include <csignal>
#include <stdexcept>
#include <string>

#include "app_context.hpp"
#include "engine/net/network_types.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/redis/redis_client.hpp"
#include "velmorine/online/online_rules.hpp"
#include "verifier_host.hpp"

namespace velmorine::app {

namespace {
// Set by the signal handler and polled by the serving loop. The handler does no more than this
// store, because very little else is allowed inside one.
std::atomic<bool> stopRequested{false};
extern "C" void requestStop(int) { stopRequested = true; }

struct ServeArgs {
  std::string redis;
  std::string publicAddress;
};

// Opens the leaderboards: in Redis when one is given, else in boards.db in the data directory.
// Each call makes a store of its own (one per thread).
VerifierThread::OpenStore boardOpener(const std::optional<engine::RedisEndpoint>& redis) {
  // The endpoint is copied into the lambda, so the opener does not depend on the caller's
  // optional.
  if (redis) return [endpoint = *redis] { return engine::openRedisLeaderboard(endpoint); };
  // The path is fixed now, but the database is opened when the opener is called. A failed open is
  // logged and comes back as null, which the caller has to test.
  return [file = (engine::DataPaths::dataDir() / "boards.db").string()] {
    std::string error;
    std::unique_ptr<engine::LeaderboardStore> store = engine::openSqliteLeaderboard(file, error);
    if (!store) engine::log::error(error);
    return store;
  };
}
}  // namespace

// `stop` is read between serviceOnce calls, so a request takes effect once the current call
// returns. The statistics are copied before the server is stopped.
int runRoomServer(const engine::ServerConfig& config, const std::atomic<bool>& stop) {
  engine::RoomServer server(config);
  if (!server.start()) return 1;
  while (!stop) server.serviceOnce(50);
  engine::ServerStats s = server.stats();
  server.stop();
  engine::log::info("room server stopped: " + std::to_string(s.counters.invalidMessages) +
                    " invalid messages, " + std::to_string(s.counters.rateLimited) +
                    " over the rate limits, " + std::to_string(s.counters.kicked) +
                    " peers dropped");
  return 0;
}

void addServeCommand(CLI::App& root) {
  auto* serve = root.add_subcommand("serve", "Run the room server for online races");
  addGlobalOptions(*serve);
  // Static because the options and the callback refer to these after addServeCommand has returned.
  static engine::ServerConfig config;
  static ServeArgs args;
  config = {};  // a command added again starts from the defaults
  args = {};
  serve->add_option("--bind", config.bindAddress, "IPv4 address to listen on")
      ->check(CLI::ValidIPV4)
      ->capture_default_str();
  serve->add_option("--port", config.port, "UDP port (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  serve
      ->add_option("--max-peers", config.maxPeers,
                   "Most players connected at once (the default fits this machine's memory)")
      ->check(CLI::Range(1, engine::kMaxServerPeers))
      ->capture_default_str();
  serve->add_option("--redis", args.redis,
                    "Redis (HOST:PORT) that holds the shared lobby and leaderboards of several "
                    "servers (default: this server alone, its boards in the data directory)");
  serve->add_option("--public-address", args.publicAddress,
                    "HOST:PORT where players of the other servers reach this one (with --redis; "
                    "default: the bind address and port)");
  serve->callback([] {
    std::string error;
    std::optional<engine::RedisEndpoint> redis;
    // The assignment sits in the condition: without --redis the optional stays empty, and a given
    // text either parses or ends the command.
    if (!args.redis.empty() && !(redis = engine::parseRedisEndpoint(args.redis, error)))
      throw UsageError("--redis: " + error);
    if (!args.publicAddress.empty()) {
      if (!redis) throw UsageError("--public-address: only with --redis");
      if (!engine::parseServerAddress(args.publicAddress) ||
          args.publicAddress.size() > engine::kMaxServerAddressLength)
        throw UsageError("--public-address: expected HOST:PORT (at most 64 characters), got \"" +
                         args.publicAddress + "\"");
    }
    if (redis) {
      if (args.publicAddress.empty() && config.bindAddress == "0.0.0.0")
        throw UsageError("--public-address: needed with --redis when bound to 0.0.0.0");
      config.sharedLobby = engine::SharedLobbyConfig{*redis, args.publicAddress};
    } else {
      config.sharedLobby.reset();
    }
    // The game's own rules: its remote calls and car templates; a room needs a player, so there
    // are never more rooms than players.
    config.rooms = onlineRoomRules();
    // Has to follow the line above, which replaces the whole `rooms` value. With --max-peers 64
    // the limit is 64 rooms.
    config.rooms.maxRooms = config.maxPeers;
    startServices();
    engine::Analytics::closeFile();  // the runs it checks are not this machine's player's
    const VerifierThread::OpenStore open = boardOpener(redis);
    std::unique_ptr<engine::LeaderboardStore> boards = open();
    if (!boards) throw std::runtime_error("the leaderboards cannot be opened");
    // The config only borrows the store. `boards` owns it until the callback ends, but the config
    // is static, so the pointer is cleared after serving.
    config.boards = boards.get();
    // Cleared before the handlers are installed; in the other order a signal arriving in between
    // would be forgotten.
    stopRequested = false;
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    int rc = 0;
    {
      // Runs are checked here while no verifier process is at work.
      engine::VerifierOptions verifier;
      verifier.name = verifierName("serve");
      verifier.standIn = true;
      // Takes the opener instead of `boards`, so that it can have a store of its own. The
      // enclosing block destroys it before stopServices runs.
      VerifierThread checking(open, verifier);
      rc = runRoomServer(config, stopRequested);
      stopRequested = true;
    }
    config.boards = nullptr;
    stopServices();
    if (rc != 0)
      throw std::runtime_error("room server: cannot listen on " + config.bindAddress + ":" +
                               std::to_string(config.port));
  });
}

}  // namespace velmorine::app
