#pragma once
// The room service's state and rules, split by concern over three sources:
//   room_service.cpp    connections, the Hello, conduct (rates, strikes, drops), the lobby;
//   room_membership.cpp rooms: creating, joining, leaving, the master, nicknames, properties;
//   room_relay.cpp      networked objects, remote calls and the state stream.
// Not part of the public interface.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/net/address_book.hpp"
#include "engine/net/room_model.hpp"
#include "engine/net/room_service.hpp"

namespace engine {

struct RoomService::Impl {
  Impl(RoomServiceConfig config, Send send, Kick kick);

  RoomServiceConfig config;
  Send send;
  Kick kick;
  std::unordered_map<ClientId, rooms::Client> clients;
  std::map<std::string, std::unique_ptr<rooms::VersionGroup>> groups;
  AddressBook addresses;
  rooms::HelloQueue hellos;
  RoomServiceCounters counters;
  int roomCount = 0;
  double now = 0;  // the time of the message being handled
  double nextAddressExpiry = 0;
  std::shared_ptr<const RemoteRooms> remote;  // the other servers' rooms (shared lobby)
  bool roomsChanged = false;

  // --- connections and conduct (room_service.cpp) ---
  rooms::Client* client(ClientId id);
  // Asks the transport to disconnect the client; `refuseAddress`: it misbehaved, so its address
  // is refused for a while.
  void drop(ClientId id, rooms::Client& c, bool refuseAddress);
  // One strike against the client's budget; over it, the client is dropped.
  void strike(ClientId id, rooms::Client& c);
  // A message refused: counted under `counter`, and a strike.
  void refuse(ClientId id, rooms::Client& c, std::uint64_t& counter);
  // One message from `allowance` (the control, state or call rate); a message over it is
  // refused as rate-limited.
  bool take(ClientId id, rooms::Client& c, TokenBucket& allowance);
  void hello(ClientId id, rooms::Client& c, const msg::Hello& m);
  void joinLobby(ClientId id, rooms::Client& c);
  msg::RoomList roomList(const rooms::VersionGroup& group) const;
  // The list of a lobby shared with other servers: both servers' rooms by creation time, the
  // joinable ones first so the list's cut never hides a seat.
  msg::RoomList sharedRoomList(const rooms::VersionGroup& group,
                               const std::vector<RemoteRoom>& others) const;
  const RemoteRoom* remoteRoom(const std::string& version, const std::string& name) const;
  // The group's rooms changed: its lobby gets a new list and the other servers hear of it.
  void roomsTouched(rooms::VersionGroup& group);
  void forget(ClientId id, rooms::Client& c);
  void resetAllowances(rooms::Client& c);

  // --- rooms (room_membership.cpp) ---
  PlayerRecord record(const rooms::Client& c) const;
  void toRoom(const rooms::Room& room, const Message& m, ClientId except = 0);
  rooms::Client* memberById(rooms::Room& room, std::int32_t playerId);
  void createRoom(ClientId id, rooms::Client& c, const msg::CreateRoom& m);
  void joinRoom(ClientId id, rooms::Client& c, const msg::JoinRoom& m);
  void enterRoom(ClientId id, rooms::Client& c, rooms::Room& room, bool created);
  void leaveRoom(ClientId id, rooms::Client& c);
  void removeRoom(rooms::VersionGroup& group, rooms::Room& room);
  void setNickname(ClientId id, rooms::Client& c, const msg::SetNickname& m);
  void setProperties(ClientId id, rooms::Client& c, const msg::SetProperties& m);

  // --- objects, calls and states (room_relay.cpp) ---
  void instantiate(ClientId id, rooms::Client& c, const msg::Instantiate& m);
  void destroy(ClientId id, rooms::Client& c, const msg::Destroy& m);
  void remoteCall(ClientId id, rooms::Client& c, const msg::RemoteCall& m);
  void state(ClientId id, rooms::Client& c, const msg::State& m);
  // The state allowance grows with the objects the client streams.
  void resizeStateAllowance(rooms::Client& c, int ownedBefore);
};

}  // namespace engine
