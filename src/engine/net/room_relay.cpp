// Networked objects, remote calls and the state stream of a room.
#include <algorithm>

#include "engine/net/room_service_impl.hpp"

namespace engine {

using rooms::Client;

namespace {
bool ownsViewId(const Client& c, std::int32_t viewId) {
  return viewId / kViewIdsPerPlayer == c.playerId && viewId % kViewIdsPerPlayer != 0;
}
bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

void RoomService::Impl::instantiate(ClientId id, Client& c, const msg::Instantiate& m) {
  if (!c.room || !listed(config.allowedTemplates, m.path) || !ownsViewId(c, m.viewId) ||
      c.room->object(m.viewId) || c.ownedObjects >= kMaxObjectsPerPlayer) {
    ++counters.notAllowed;
    send(id, msg::Error{netcode::kBadRequest, "object refused"});
    strike(id, c);
    return;
  }
  msg::ObjectCreated created{m.viewId, c.playerId, m.path, m.position, m.rotation, m.group};
  c.room->objects.push_back(created);
  ++c.ownedObjects;
  toRoom(*c.room, created, id);
}

void RoomService::Impl::destroy(ClientId id, Client& c, const msg::Destroy& m) {
  msg::ObjectCreated* o = c.room ? c.room->object(m.viewId) : nullptr;
  if (!o || o->ownerId != c.playerId) {
    ++counters.notAllowed;
    strike(id, c);
    return;
  }
  std::erase_if(c.room->objects, [&](const msg::ObjectCreated& x) { return x.viewId == m.viewId; });
  --c.ownedObjects;
  toRoom(*c.room, msg::ObjectRemoved{m.viewId}, id);
}

void RoomService::Impl::remoteCall(ClientId id, Client& c, const msg::RemoteCall& m) {
  if (!c.room) return;
  if (!listed(config.allowedRemoteCalls, m.name)) {
    ++counters.droppedRemoteCalls;
    strike(id, c);
    return;
  }
  // The room's own view (0), or a view of this room that the caller owns.
  if (m.viewId != 0) {
    const msg::ObjectCreated* o = c.room->object(m.viewId);
    if (!o || o->ownerId != c.playerId) {
      ++counters.notAllowed;
      strike(id, c);
      return;
    }
  }
  if (!c.calls.take(now)) {
    ++counters.rateLimited;
    strike(id, c);
    return;
  }
  toRoom(*c.room, msg::RemoteCallFrom{c.playerId, m.viewId, m.name}, id);
}

void RoomService::Impl::state(ClientId id, Client& c, const msg::State& m) {
  if (!c.room) {
    strike(id, c);
    return;
  }
  const msg::ObjectCreated* o = c.room->object(m.viewId);
  if (!o || o->ownerId != c.playerId) {
    ++counters.rejectedStates;
    strike(id, c);
    return;
  }
  if (!c.state.take(now)) {
    ++counters.rateLimited;
    strike(id, c);
    return;
  }
  ++counters.relayedStates;
  toRoom(*c.room, msg::StateFrom{m.viewId, m.frame}, id);
}

void RoomService::Impl::resizeStateAllowance(Client& c, int ownedBefore) {
  if (c.ownedObjects == ownedBefore) return;
  const int n = std::max(1, c.ownedObjects);
  const RateLimits& l = config.limits;
  c.state = TokenBucket(l.stateRate * n, l.stateBurst * n, now);
}

}  // namespace engine
