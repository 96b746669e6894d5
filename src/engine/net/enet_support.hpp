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

// Lost-peer detection: pings every 500 ms when nothing else is acknowledged; a peer that
// acknowledges nothing for `timeoutMs` is dropped.
void configurePeer(ENetPeer* peer, int timeoutMs);

// Size limits the ENet host enforces on every packet.
void configureHost(ENetHost* host);

// Sends one message: state records unreliable on the state channel, the rest reliable.
bool send(ENetPeer* peer, const Message& m);

std::span<const std::uint8_t> bytes(const ENetPacket* packet);

}  // namespace engine::enet_support
