#pragma once
// ENet glue shared by the server and the client (not part of the public interface).
#include <enet/enet.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/net/protocol.hpp"

namespace engine::enet_support {

// Initialises ENet once per process; false when it cannot be.
bool initialise();

// Lost-peer detection: pings about every 500 ms when nothing else is acknowledged; a peer that
// acknowledges nothing for `timeoutMs` is dropped. Each peer's interval is drawn from 400..600
// ms: with one interval for all, the peers of a server fall into step (the acks of a burst are
// read together and start the next period together) and their pings and acks come in bursts of
// hundreds that hold up the records behind them.
void configurePeer(ENetPeer* peer, int timeoutMs);

// Size limits the ENet host enforces on every packet.
void configureHost(ENetHost* host);

// Sends one message: state records unreliable on the state channel, the rest reliable.
bool send(ENetPeer* peer, const Message& m);

std::span<const std::uint8_t> bytes(const ENetPacket* packet);

}  // namespace engine::enet_support
