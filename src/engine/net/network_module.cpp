/*
 * Turns a loopback address into a bind configuration, adds the game's rules and starts the
 * embedded server with it; other addresses are refused before any start.
 */
#include "engine/net/network_module.hpp"

#include "engine/platform/log.hpp"

namespace engine {

NetworkModule& NetworkModule::instance() {
  static NetworkModule module;
  return module;
}

std::optional<ServerConfig> loopbackServerConfig(std::string_view address) {
  auto parsed = parseServerAddress(address);
  if (!parsed) return std::nullopt;
  const std::string& host = parsed->first;
  if (host == "localhost") {
    ServerConfig config;
    config.bindAddress = "127.0.0.1";
    config.port = parsed->second;
    return config;
  }
  // A dotted IPv4 address in 127.0.0.0/8.
  int parts = 0, value = -1;
  // The appended dot closes the last number too; value -1 marks a part without digits, so
  // "127..0.1" fails.
  for (char c : host + ".") {
    if (c == '.') {
      if (value < 0 || value > 255) return std::nullopt;
      ++parts;
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Checking after each digit keeps a long run of digits from overflowing the int.
      if (value > 255) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (parts != 4 || !host.starts_with("127.")) return std::nullopt;
  ServerConfig config;
  config.bindAddress = host;
  config.port = parsed->second;
  return config;
}

bool NetworkModule::startEmbeddedServer(std::string_view address, const RoomServiceConfig& rules) {
  // A running server keeps its address and rules; both arguments are ignored, even an address
  // elsewhere.
  if (server_.running()) return true;
  auto config = loopbackServerConfig(address);
  if (!config) {
    log::warning("network: no embedded server for " + std::string(address) + " (not this machine)");
    return false;
  }
  config->rooms = rules;
  return server_.start(*config);
}

}  // namespace engine
