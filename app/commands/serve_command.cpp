#include "commands/serve_command.hpp"

#include <csignal>
#include <stdexcept>
#include <string>

#include "app_context.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/online/online_rules.hpp"

namespace velmorine::app {

namespace {
std::atomic<bool> stopRequested{false};
extern "C" void requestStop(int) { stopRequested = true; }
}  // namespace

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
  static engine::ServerConfig config;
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
  serve->callback([] {
    // The game's own rules: its remote calls and car templates; a room needs a player, so there
    // are never more rooms than players.
    config.rooms = onlineRoomRules();
    config.rooms.maxRooms = config.maxPeers;
    startServices();
    stopRequested = false;
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    int rc = runRoomServer(config, stopRequested);
    stopServices();
    if (rc != 0)
      throw std::runtime_error("room server: cannot listen on " + config.bindAddress + ":" +
                               std::to_string(config.port));
  });
}

}  // namespace velmorine::app
