/*
 * Wraps the ENet calls for starting the library, tuning a host or peer and sending one message.
 * initialise() has to succeed before a host is created, and the configure functions then work on
 * an existing host or peer.
 */
#include "engine/net/enet_support.hpp"

#include <mutex>
#include <random>

#include "engine/platform/log.hpp"

namespace engine::enet_support {

bool initialise() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (!ok) log::error("network: ENet could not be initialised");
  });
  return ok;
}

void configurePeer(ENetPeer* peer, int timeoutMs) {
  thread_local std::minstd_rand random{std::random_device{}()};
  enet_peer_ping_interval(peer, std::uniform_int_distribution<enet_uint32>(400, 600)(random));
  auto t = static_cast<enet_uint32>(timeoutMs);
  // ENet may drop the peer from t / 2 on if its retries have backed off far enough, and at t in
  // any case.
  enet_peer_timeout(peer, 32, t / 2, t);
}

void configureHost(ENetHost* host) {
  host->maximumPacketSize = kMaxMessageBytes;
  host->maximumWaitingData = 256 * 1024;
}

bool send(ENetPeer* peer, const Message& m) {
  std::vector<std::uint8_t> data = encodeMessage(m);
  bool state = std::holds_alternative<msg::State>(m) || std::holds_alternative<msg::StateFrom>(m);
  ENetPacket* packet =
      enet_packet_create(data.data(), data.size(), state ? 0 : ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return false;
  if (enet_peer_send(peer, state ? kStateChannel : kControlChannel, packet) != 0) {
    // ENet takes over the packet only when the send succeeds.
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

// The span points into the packet and dies with it.
std::span<const std::uint8_t> bytes(const ENetPacket* packet) {
  return {packet->data, packet->dataLength};
}

}  // namespace engine::enet_support
