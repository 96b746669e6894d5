#pragma once
#include <CLI/CLI.hpp>

#include <atomic>

#include "engine/net/room_server.hpp"

namespace velmorine::app {
// velmorine serve [--bind 127.0.0.1] [--port P] [--max-peers N] [--redis HOST:PORT
// [--public-address HOST:PORT]]: runs the room server with the game's rules until SIGINT or
// SIGTERM; with --redis its lobby and leaderboards are shared with the other servers there.
void addServeCommand(CLI::App& root);

// Serves with `config` until `stop` becomes true. Returns 0, or 1 when the socket cannot be
// bound (the reason is logged).
int runRoomServer(const engine::ServerConfig& config, const std::atomic<bool>& stop);
}  // namespace velmorine::app
