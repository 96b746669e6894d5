// Rooms: creating, joining and leaving them, the master client, nicknames and properties.
#include <algorithm>
#include <chrono>

#include "engine/net/room_service_impl.hpp"

namespace engine {

using rooms::Client;
using rooms::Phase;
using rooms::Room;
using rooms::VersionGroup;

PlayerRecord RoomService::Impl::record(const Client& c) const {
  return {c.playerId, c.nickname, c.properties};
}

// Passing the acting client's id as `except` leaves it out of the broadcast. The nickname and
// property updates pass no id, so the player who made the change receives them as well.
void RoomService::Impl::toRoom(const Room& room, const Message& m, ClientId except) {
  for (ClientId member : room.members)
    if (member != except) send(member, m);
}

// Player ids are counted per room, so the lookup has to stay within `room` and returns null when
// no member holds the id.
Client* RoomService::Impl::memberById(Room& room, std::int32_t playerId) {
  for (ClientId member : room.members) {
    Client* c = client(member);
    if (c && c->playerId == playerId) return c;
  }
  return nullptr;
}

// Every check comes before the first change, so a refused request leaves the room list and both
// room counts as they were.
void RoomService::Impl::createRoom(ClientId id, Client& c, const msg::CreateRoom& m) {
  auto fail = [&](std::uint16_t code, const char* why) { send(id, msg::CreateFailed{code, why}); };
  if (c.phase == Phase::InRoom) return fail(netcode::kInvalidOperation, "already in a room");
  if (m.name.empty()) return fail(netcode::kBadRequest, "empty room name");
  // A name has to be free among this version's rooms here and on the other servers; clients of
  // another version can use the same one.
  if (c.group->find(m.name) || remoteRoom(c.group->version, m.name))
    return fail(netcode::kRoomNameTaken, "room name already taken");
  if (!addresses.mayCreateRoom(c.address))
    return fail(netcode::kServerFull, "too many rooms from this address");
  if (roomCount >= config.maxRooms) return fail(netcode::kServerFull, "too many rooms");
  auto room = std::make_unique<Room>();
  room->name = m.name;
  room->maxPlayers = m.maxPlayers == 0 ? kMaxPlayersPerRoom : m.maxPlayers;
  room->open = m.open;
  room->visible = m.visible;
  room->creator = c.address;
  room->createdMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  // The vector owns the room through a unique_ptr, so this address, which clients keep in `room`,
  // stays valid when the vector grows.
  Room* r = room.get();
  c.group->rooms.push_back(std::move(room));
  // This count and the per-address one below are both undone in removeRoom, so the two places must
  // change together.
  ++roomCount;
  addresses.roomCreated(c.address);
  enterRoom(id, c, *r, true);
}

void RoomService::Impl::joinRoom(ClientId id, Client& c, const msg::JoinRoom& m) {
  auto fail = [&](std::uint16_t code, const char* why) { send(id, msg::JoinFailed{code, why}); };
  if (c.phase == Phase::InRoom) return fail(netcode::kInvalidOperation, "already in a room");
  Room* room = c.group->find(m.name);
  if (!room) {
    const RemoteRoom* there = remoteRoom(c.group->version, m.name);
    if (!there) return fail(netcode::kRoomMissing, "room does not exist");
    // Its own server checks the seat again when the player arrives.
    if (!there->room.entry.open) return fail(netcode::kRoomClosed, "room is closed");
    if (there->room.entry.playerCount >= there->room.entry.maxPlayers)
      return fail(netcode::kRoomFull, "room is full");
    ++counters.redirects;
    // The client's state here is left alone: it keeps its phase and has no room on this server.
    send(id, msg::Redirect{there->server, m.name});
    return;
  }
  if (!room->open) return fail(netcode::kRoomClosed, "room is closed");
  // Ids are not reused within a room, so one that has handed out all 2,000,000 counts as full. The
  // highest view id is then 2,000,000 * 1000 + 999 = 2,000,000,999, which still fits in int32.
  if (room->full() || room->nextPlayerId > kMaxPlayerId)
    return fail(netcode::kRoomFull, "room is full");
  enterRoom(id, c, *room, false);
}

// Callers have already checked phase, open flag and capacity; nothing is verified again here.
void RoomService::Impl::enterRoom(ClientId id, Client& c, Room& room, bool created) {
  c.group->lobby.erase(id);
  c.phase = Phase::InRoom;
  c.room = &room;
  c.playerId = room.nextPlayerId++;
  c.properties.clear();
  c.ownedObjects = 0;
  room.members.push_back(id);
  // Tested after the push, so a size of 1 means the newcomer is alone and becomes master.
  if (room.members.size() == 1) room.masterId = c.playerId;
  roomsTouched(*c.group);

  msg::RoomJoined joined{room.name, created, c.playerId, room.masterId, room.maxPlayers, {}};
  for (ClientId member : room.members)
    if (Client* m = client(member)) joined.players.push_back(record(*m));
  // The newcomer gets the player list, itself included, before the objects, so each object's owner
  // is already known to it. The others hear of it last.
  send(id, joined);
  for (const auto& object : room.objects) send(id, object);
  toRoom(room, msg::PlayerEntered{record(c)}, id);
}

void RoomService::Impl::roomsTouched(VersionGroup& group) {
  group.listDirty = true;
  roomsChanged = true;
}

// `room` dangles once the erase has run, so the creator's address is read first and no client may
// still point to the room.
void RoomService::Impl::removeRoom(VersionGroup& group, Room& room) {
  addresses.roomRemoved(room.creator);
  --roomCount;
  std::erase_if(group.rooms, [&](const auto& r) { return r.get() == &room; });
}

void RoomService::Impl::leaveRoom(ClientId id, Client& c) {
  Room* room = c.room;
  if (!room) return;
  // The leaver's objects go first, so the others never see objects of an absent owner.
  std::erase_if(room->objects, [&](const msg::ObjectCreated& o) {
    if (o.ownerId != c.playerId) return false;
    toRoom(*room, msg::ObjectRemoved{o.viewId}, id);
    return true;
  });
  // The id is removed only after the object notices, which skip the leaver by its id.
  std::erase(room->members, id);
  c.room = nullptr;
  // A client that watched the list from its room is in the lobby now.
  c.phase = c.group->lobby.contains(id) ? Phase::Lobby : Phase::Master;
  roomsTouched(*c.group);
  // Saved before the reset, because the master check and the PlayerLeft message below still need
  // the old id.
  const std::int32_t leftId = c.playerId;
  c.playerId = 0;
  c.properties.clear();
  c.ownedObjects = 0;
  if (room->members.empty()) {
    removeRoom(*c.group, *room);
    return;
  }
  // Members stand in join order, so the longest-present one takes over: if master 1 leaves players
  // 1, 2 and 3, player 2 follows. PlayerLeft carries the result, so no separate message announces
  // it.
  if (room->masterId == leftId)
    if (Client* next = client(room->members.front())) room->masterId = next->playerId;
  toRoom(*room, msg::PlayerLeft{leftId, room->masterId});
}

void RoomService::Impl::setNickname(ClientId, Client& c, const msg::SetNickname& m) {
  c.nickname = m.nickname;
  if (c.room) toRoom(*c.room, msg::PlayerUpdated{record(c)});
}

void RoomService::Impl::setProperties(ClientId id, Client& c, const msg::SetProperties& m) {
  if (!c.room) {
    send(id, msg::Error{netcode::kInvalidOperation, "not in a room"});
    return;
  }
  Client* target = memberById(*c.room, m.playerId);
  if (!target) {
    send(id, msg::Error{netcode::kBadRequest, "no such player"});
    return;
  }
  if (target != &c && c.room->masterId != c.playerId) {
    send(id, msg::Error{netcode::kNotAllowed, "only the master sets other players' properties"});
    refuse(id, c, counters.notAllowed);
    return;
  }
  // Merging into a copy leaves the target untouched if the result is too large. The limit applies
  // to the merged list: with 15 keys set, two new ones are refused, while changes to existing keys
  // pass.
  PropertyList merged = target->properties;
  mergeProperties(merged, m.properties);
  if (merged.size() > kMaxProperties) {
    send(id, msg::Error{netcode::kBadRequest, "too many properties"});
    return;
  }
  target->properties = std::move(merged);
  toRoom(*c.room, msg::PlayerUpdated{record(*target)});
}

}  // namespace engine
