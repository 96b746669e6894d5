#pragma once
// The process-wide network client of the game and the frame-loop hook that services it: added
// to the engine once (Engine::instance().addModule(&NetworkModule::instance())), it calls
// NetworkClient::service() at the start of every frame, so notifications arrive on the main
// thread before the frame's work.
#include "engine/core/engine_module.hpp"
#include "engine/net/network_client.hpp"
#include "engine/net/room_server.hpp"

namespace engine {

class NetworkModule final : public EngineModule {
 public:
  // One per process: the game has one connection, serviced by the one frame loop.
  static NetworkModule& instance();

  NetworkClient& client() { return client_; }
  void onEvents() override { client_.service(); }

  // Starts a room server with the game's `rules` in a background thread for `address`
  // ("host:port") when its host is this machine (127.x.x.x or localhost) and none runs here yet;
  // for an online game that finds no server answering. False when the address is elsewhere or
  // the port cannot be bound.
  bool startEmbeddedServer(std::string_view address, const RoomServiceConfig& rules);
  void stopEmbeddedServer() { server_.stop(); }
  bool embeddedServerRunning() const { return server_.running(); }

 private:
  NetworkClient client_;
  EmbeddedServer server_;
};

// A server configuration listening on `address` when it names this machine; nullopt otherwise.
std::optional<ServerConfig> loopbackServerConfig(std::string_view address);

}  // namespace engine
