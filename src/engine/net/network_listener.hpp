#pragma once
// Notifications of the network client, delivered on the main thread inside
// NetworkClient::service(). Every hook is optional.
#include <cstdint>
#include <string>

#include "engine/net/network_types.hpp"
#include "engine/net/state_record.hpp"

namespace engine {

class NetworkListener {
 public:
  virtual ~NetworkListener() = default;
  virtual void onConnectedToMaster() {}
  virtual void onJoinedLobby() {}
  virtual void onRoomListUpdate() {}
  // Only for the player that made the room; followed by onJoinedRoom.
  virtual void onCreatedRoom() {}
  virtual void onCreateRoomFailed(std::uint16_t /*code*/, const std::string& /*message*/) {}
  virtual void onJoinedRoom() {}
  virtual void onJoinRoomFailed(std::uint16_t /*code*/, const std::string& /*message*/) {}
  virtual void onPlayerEnteredRoom(const NetPlayer& /*player*/) {}
  virtual void onPlayerLeftRoom(const NetPlayer& /*player*/) {}
  virtual void onPlayerPropertiesUpdate(const NetPlayer& /*player*/) {}
  // A connection attempt failed (no answer, refused, or no welcome in time); another follows in
  // `failure.retryInSeconds`, or none (negative) and onDisconnected comes next.
  virtual void onConnectFailed(const ConnectFailure& /*failure*/) {}
  // Lost the server, could not reach it (after the last attempt), or disconnect() completed.
  virtual void onDisconnected() {}
  virtual void onRemoteCall(const RemoteCallEvent& /*call*/) {}
  // Another player's object, also the ones that existed before this player joined.
  virtual void onObjectInstantiated(const NetObject& /*object*/) {}
  virtual void onObjectRemoved(int /*viewId*/) {}
  // A validated state record of another player's object (after its observer read it).
  // The record comes by value: its read cursor is the listener's own.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void onStateRecord(int /*viewId*/, StateReader /*record*/) {}
  // At the end of every service() call, after its notifications (a listener's periodic work).
  virtual void onServiced() {}
};

// Writes (owner) or reads (copy) the state record of one networked object each stream tick.
class StateObserver {
 public:
  virtual ~StateObserver() = default;
  // Fills this tick's record; return false to send nothing this tick.
  virtual bool writeState(StateWriter& out) = 0;
  virtual void readState(StateReader& in) = 0;
};

}  // namespace engine
