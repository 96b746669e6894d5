// Networked objects, remote calls and the state stream of a room.
#include <algorithm>

#include "engine/net/room_service_impl.hpp"

namespace engine {

using rooms::Client;

namespace {
// Player 3 may use 3001 to 3999: 3001 / 1000 is 3 with remainder 1, while 3000 fails on its zero
// remainder. Outside a room playerId is 0 and 1 to 999 would match, so callers check the room
// first.
bool ownsViewId(const Client& c, std::int32_t viewId) {
  return viewId / kViewIdsPerPlayer == c.playerId && viewId % kViewIdsPerPlayer != 0;
}
bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
// Whether `viewId` names an object of the client's room that the client created.
bool ownsObject(Client& c, std::int32_t viewId) {
  const msg::ObjectCreated* o = c.room ? c.room->object(viewId) : nullptr;
  return o && o->ownerId == c.playerId;
}
}  // namespace

void RoomService::Impl::instantiate(ClientId id, Client& c, const msg::Instantiate& m) {
  // The room test must stay first, since the later object lookup dereferences the pointer.
  if (!c.room || !listed(config.allowedTemplates, m.path) || !ownsViewId(c, m.viewId) ||
      c.room->object(m.viewId) || c.ownedObjects >= kMaxObjectsPerPlayer) {
    send(id, msg::Error{netcode::kBadRequest, "object refused"});
    refuse(id, c, counters.notAllowed);
    return;
  }
  msg::ObjectCreated created{m.viewId, c.playerId, m.path, m.position, m.rotation, m.group};
  // Kept in the room so that enterRoom can replay it to players who join later.
  c.room->objects.push_back(created);
  ++c.ownedObjects;
  toRoom(*c.room, created, id);
}

void RoomService::Impl::destroy(ClientId id, Client& c, const msg::Destroy& m) {
  if (!ownsObject(c, m.viewId)) {
    refuse(id, c, counters.notAllowed);
    return;
  }
  // ownsObject has already shown that the client is in a room and the object exists, so the count
  // below cannot drop under zero.
  std::erase_if(c.room->objects, [&](const msg::ObjectCreated& x) { return x.viewId == m.viewId; });
  --c.ownedObjects;
  toRoom(*c.room, msg::ObjectRemoved{m.viewId}, id);
}

void RoomService::Impl::remoteCall(ClientId id, Client& c, const msg::RemoteCall& m) {
  if (!c.room) return;
  if (!listed(config.allowedRemoteCalls, m.name)) {
    refuse(id, c, counters.droppedRemoteCalls);
    return;
  }
  // The room's own view (0), or a view of this room that the caller owns.
  if (m.viewId != 0 && !ownsObject(c, m.viewId)) {
    refuse(id, c, counters.notAllowed);
    return;
  }
  // Taken after the checks, so a refused call uses none of the call allowance.
  if (!take(id, c, c.calls)) return;
  toRoom(*c.room, msg::RemoteCallFrom{c.playerId, m.viewId, m.name}, id);
}

void RoomService::Impl::state(ClientId id, Client& c, const msg::State& m) {
  if (!c.room) {
    strike(id, c);
    return;
  }
  if (!ownsObject(c, m.viewId)) {
    refuse(id, c, counters.rejectedStates);
    return;
  }
  // One bucket covers the client's objects together; resizeStateAllowance scales it to their
  // number.
  if (!take(id, c, c.state)) return;
  ++counters.relayedStates;
  toRoom(*c.room, msg::StateFrom{m.viewId, m.frame}, id);
}

void RoomService::Impl::resizeStateAllowance(Client& c, int ownedBefore) {
  if (c.ownedObjects == ownedBefore) return;
  // A client with no objects keeps the allowance of one. With the default rate of 40, three
  // objects give 120 records a second. The new bucket starts full, hence the early return when the
  // count is unchanged.
  const int n = std::max(1, c.ownedObjects);
  const RateLimits& l = config.limits;
  c.state = TokenBucket(l.stateRate * n, l.stateBurst * n, now);
}

}  // namespace engine
