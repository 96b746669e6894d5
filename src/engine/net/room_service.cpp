#include "engine/net/room_service.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace engine {

namespace {

enum class Phase { AwaitHello, Master, Lobby, InRoom };

struct NetObject {
  msg::ObjectCreated info;
};

struct Room {
  std::string name;
  std::uint8_t maxPlayers = kMaxPlayersPerRoom;
  bool open = true;
  bool visible = true;
  std::vector<ClientId> members;  // in join order
  std::int32_t masterId = 0;
  std::int32_t nextPlayerId = 1;
  std::vector<NetObject> objects;  // in creation order, replayed in that order
};

struct App {
  std::string version;
  std::vector<std::unique_ptr<Room>> rooms;  // creation order = room-list order
  std::set<ClientId> lobby;
  int clients = 0;
  bool listDirty = false;

  Room* find(const std::string& name) {
    for (auto& r : rooms)
      if (r->name == name) return r.get();
    return nullptr;
  }
};

struct Client {
  Phase phase = Phase::AwaitHello;
  App* app = nullptr;
  Room* room = nullptr;
  std::string nickname;
  std::int32_t playerId = 0;
  PropertyList properties;
  TokenBucket control, state, calls;
  int strikes = 0;
  int ownedObjects = 0;
  bool kicked = false;  // waiting for the transport to drop it; its messages are ignored
};

}  // namespace

struct RoomService::Impl {
  RoomServiceConfig config;
  Send send;
  Kick kick;
  std::unordered_map<ClientId, Client> clients;
  std::map<std::string, std::unique_ptr<App>> apps;
  RoomServiceCounters counters;
  int roomCount = 0;

  Client* client(ClientId id) {
    auto it = clients.find(id);
    return it == clients.end() ? nullptr : &it->second;
  }

  void drop(ClientId id, Client& c) {
    if (c.kicked) return;
    c.kicked = true;
    ++counters.kicked;
    kick(id);
  }

  void strike(ClientId id, Client& c) {
    if (++c.strikes >= config.strikeLimit) drop(id, c);
  }

  PlayerRecord record(const Client& c) const { return {c.playerId, c.nickname, c.properties}; }

  void toRoom(const Room& room, const Message& m, ClientId except = 0) {
    for (ClientId member : room.members)
      if (member != except) send(member, m);
  }

  Client* memberById(Room& room, std::int32_t playerId) {
    for (ClientId member : room.members) {
      Client* c = client(member);
      if (c && c->playerId == playerId) return c;
    }
    return nullptr;
  }

  msg::RoomList roomList(const App& app) const {
    msg::RoomList list;
    for (const auto& r : app.rooms) {
      if (!r->visible) continue;
      if (list.rooms.size() == kMaxListedRooms) break;
      list.rooms.push_back(
          {r->name, static_cast<std::uint8_t>(r->members.size()), r->maxPlayers, r->open});
    }
    return list;
  }

  void hello(ClientId id, Client& c, const msg::Hello& m) {
    if (m.revision != kProtocolRevision) {
      send(id, msg::Refused{netcode::kProtocolMismatch, "protocol revision differs"});
      drop(id, c);
      return;
    }
    if (m.version.empty()) {
      send(id, msg::Refused{netcode::kBadRequest, "empty version"});
      drop(id, c);
      return;
    }
    auto it = apps.find(m.version);
    if (it == apps.end()) {
      if (static_cast<int>(apps.size()) >= config.maxVersions) {
        send(id, msg::Refused{netcode::kServerFull, "too many versions"});
        drop(id, c);
        return;
      }
      auto app = std::make_unique<App>();
      app->version = m.version;
      it = apps.emplace(m.version, std::move(app)).first;
    }
    c.app = it->second.get();
    ++c.app->clients;
    c.nickname = m.nickname;
    c.phase = Phase::Master;
    send(id, msg::Welcome{});
  }

  void joinLobby(ClientId id, Client& c) {
    if (c.phase == Phase::InRoom) {
      send(id, msg::Error{netcode::kInvalidOperation, "leave the room first"});
      return;
    }
    c.phase = Phase::Lobby;
    c.app->lobby.insert(id);
    send(id, msg::LobbyJoined{});
    send(id, roomList(*c.app));
  }

  void enterRoom(ClientId id, Client& c, Room& room, bool created) {
    c.app->lobby.erase(id);
    c.phase = Phase::InRoom;
    c.room = &room;
    c.playerId = room.nextPlayerId++;
    c.properties.clear();
    c.ownedObjects = 0;
    room.members.push_back(id);
    if (room.members.size() == 1) room.masterId = c.playerId;
    c.app->listDirty = true;

    msg::RoomJoined joined{room.name, created, c.playerId, room.masterId, room.maxPlayers, {}};
    for (ClientId member : room.members)
      if (Client* m = client(member)) joined.players.push_back(record(*m));
    send(id, joined);
    for (const auto& object : room.objects) send(id, object.info);
    toRoom(room, msg::PlayerEntered{record(c)}, id);
  }

  void createRoom(ClientId id, Client& c, const msg::CreateRoom& m) {
    if (c.phase == Phase::InRoom) {
      send(id, msg::CreateFailed{netcode::kInvalidOperation, "already in a room"});
      return;
    }
    if (m.name.empty()) {
      send(id, msg::CreateFailed{netcode::kBadRequest, "empty room name"});
      return;
    }
    if (c.app->find(m.name)) {
      send(id, msg::CreateFailed{netcode::kRoomNameTaken, "room name already taken"});
      return;
    }
    if (roomCount >= config.maxRooms) {
      send(id, msg::CreateFailed{netcode::kServerFull, "too many rooms"});
      return;
    }
    auto room = std::make_unique<Room>();
    room->name = m.name;
    room->maxPlayers = m.maxPlayers == 0 ? kMaxPlayersPerRoom : m.maxPlayers;
    room->open = m.open;
    room->visible = m.visible;
    Room* r = room.get();
    c.app->rooms.push_back(std::move(room));
    ++roomCount;
    enterRoom(id, c, *r, true);
  }

  void joinRoom(ClientId id, Client& c, const msg::JoinRoom& m) {
    if (c.phase == Phase::InRoom) {
      send(id, msg::JoinFailed{netcode::kInvalidOperation, "already in a room"});
      return;
    }
    Room* room = c.app->find(m.name);
    if (!room) {
      send(id, msg::JoinFailed{netcode::kRoomMissing, "room does not exist"});
      return;
    }
    if (!room->open) {
      send(id, msg::JoinFailed{netcode::kRoomClosed, "room is closed"});
      return;
    }
    if (static_cast<int>(room->members.size()) >= room->maxPlayers ||
        room->nextPlayerId > kMaxPlayerId) {
      send(id, msg::JoinFailed{netcode::kRoomFull, "room is full"});
      return;
    }
    enterRoom(id, c, *room, false);
  }

  void leaveRoom(ClientId id, Client& c) {
    Room* room = c.room;
    if (!room) return;
    // The leaver's objects go first, so the others never see objects of an absent owner.
    std::vector<NetObject> kept;
    for (auto& object : room->objects) {
      if (object.info.ownerId == c.playerId)
        toRoom(*room, msg::ObjectRemoved{object.info.viewId}, id);
      else
        kept.push_back(std::move(object));
    }
    room->objects = std::move(kept);
    std::erase(room->members, id);
    c.room = nullptr;
    c.phase = Phase::Master;
    c.app->listDirty = true;
    std::int32_t leftId = c.playerId;
    c.playerId = 0;
    c.properties.clear();
    c.ownedObjects = 0;
    if (room->members.empty()) {
      auto& rooms = c.app->rooms;
      rooms.erase(
          std::find_if(rooms.begin(), rooms.end(), [&](const auto& r) { return r.get() == room; }));
      --roomCount;
      return;
    }
    if (room->masterId == leftId)
      if (Client* next = client(room->members.front())) room->masterId = next->playerId;
    toRoom(*room, msg::PlayerLeft{leftId, room->masterId});
  }

  void setNickname(ClientId, Client& c, const msg::SetNickname& m) {
    c.nickname = m.nickname;
    if (c.room) toRoom(*c.room, msg::PlayerUpdated{record(c)});
  }

  void setProperties(ClientId id, Client& c, const msg::SetProperties& m) {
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
      ++counters.notAllowed;
      send(id, msg::Error{netcode::kNotAllowed, "only the master sets other players' properties"});
      strike(id, c);
      return;
    }
    PropertyList merged = target->properties;
    mergeProperties(merged, m.properties);
    if (merged.size() > kMaxProperties) {
      send(id, msg::Error{netcode::kBadRequest, "too many properties"});
      return;
    }
    target->properties = std::move(merged);
    toRoom(*c.room, msg::PlayerUpdated{record(*target)});
  }

  bool ownsViewId(const Client& c, std::int32_t viewId) const {
    return viewId / kViewIdsPerPlayer == c.playerId && viewId % kViewIdsPerPlayer != 0;
  }

  NetObject* object(Room& room, std::int32_t viewId) {
    for (auto& o : room.objects)
      if (o.info.viewId == viewId) return &o;
    return nullptr;
  }

  void instantiate(ClientId id, Client& c, const msg::Instantiate& m) {
    if (!c.room || m.path.empty() || !ownsViewId(c, m.viewId) || object(*c.room, m.viewId) ||
        c.ownedObjects >= kMaxObjectsPerPlayer) {
      send(id, msg::Error{netcode::kBadRequest, "object refused"});
      strike(id, c);
      return;
    }
    msg::ObjectCreated created{m.viewId, c.playerId, m.path, m.position, m.rotation, m.group};
    c.room->objects.push_back({created});
    ++c.ownedObjects;
    toRoom(*c.room, created, id);
  }

  void destroy(ClientId id, Client& c, const msg::Destroy& m) {
    NetObject* o = c.room ? object(*c.room, m.viewId) : nullptr;
    if (!o || o->info.ownerId != c.playerId) {
      ++counters.notAllowed;
      strike(id, c);
      return;
    }
    std::erase_if(c.room->objects, [&](const NetObject& x) { return x.info.viewId == m.viewId; });
    --c.ownedObjects;
    toRoom(*c.room, msg::ObjectRemoved{m.viewId}, id);
  }

  void remoteCall(ClientId id, Client& c, const msg::RemoteCall& m, double now) {
    if (!c.room) return;
    const auto& allowed = config.allowedRemoteCalls;
    if (std::find(allowed.begin(), allowed.end(), m.name) == allowed.end()) {
      ++counters.droppedRemoteCalls;
      strike(id, c);
      return;
    }
    if (!c.calls.take(now)) {
      ++counters.rateLimited;
      return;
    }
    toRoom(*c.room, msg::RemoteCallFrom{c.playerId, m.viewId, m.name}, id);
  }

  void state(ClientId id, Client& c, const msg::State& m, double now) {
    if (!c.room) return;
    NetObject* o = object(*c.room, m.viewId);
    if (!o || o->info.ownerId != c.playerId) {
      ++counters.rejectedStates;
      return;
    }
    if (!c.state.take(now)) {
      ++counters.rateLimited;
      return;
    }
    ++counters.relayedStates;
    toRoom(*c.room, msg::StateFrom{m.viewId, m.record}, id);
  }

  void refill(Client& c) {
    const RateLimits& l = config.limits;
    c.control = TokenBucket(l.controlRate, l.controlBurst);
    c.calls = TokenBucket(l.callRate, l.callBurst);
    c.state = TokenBucket(l.stateRate, l.stateBurst);
  }

  void updateStateBucket(Client& c, int before) {
    // The state allowance grows with the objects the client streams.
    if (c.ownedObjects == before) return;
    int n = std::max(1, c.ownedObjects);
    const RateLimits& l = config.limits;
    c.state = TokenBucket(l.stateRate * n, l.stateBurst * n);
  }
};

RoomService::RoomService(RoomServiceConfig config, Send send, Kick kick)
    : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  impl_->send = std::move(send);
  impl_->kick = std::move(kick);
}

RoomService::~RoomService() = default;

void RoomService::connected(ClientId id) {
  Client& c = impl_->clients[id];
  c = Client{};
  impl_->refill(c);
}

void RoomService::disconnected(ClientId id) {
  Client* c = impl_->client(id);
  if (!c) return;
  if (c->app) {
    impl_->leaveRoom(id, *c);
    c->app->lobby.erase(id);
    if (--c->app->clients == 0 && c->app->rooms.empty()) {
      std::string version = c->app->version;  // the key must outlive the erased entry
      impl_->apps.erase(version);
    }
  }
  impl_->clients.erase(id);
}

void RoomService::invalid(ClientId id) {
  ++impl_->counters.invalidMessages;
  if (Client* c = impl_->client(id)) impl_->strike(id, *c);
}

void RoomService::handle(ClientId id, const Message& m, double now) {
  Impl& s = *impl_;
  Client* c = s.client(id);
  if (!c || c->kicked) return;
  if (!isClientMessage(m)) {
    invalid(id);
    return;
  }
  if (c->phase == Phase::AwaitHello) {
    if (auto* h = std::get_if<msg::Hello>(&m))
      s.hello(id, *c, *h);
    else
      invalid(id);
    return;
  }
  bool streamed =
      std::holds_alternative<msg::State>(m) || std::holds_alternative<msg::RemoteCall>(m);
  if (!streamed && !c->control.take(now)) {
    ++s.counters.rateLimited;
    return;
  }
  int owned = c->ownedObjects;
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, msg::Hello>)
          invalid(id);
        else if constexpr (std::is_same_v<T, msg::JoinLobby>)
          s.joinLobby(id, *c);
        else if constexpr (std::is_same_v<T, msg::CreateRoom>)
          s.createRoom(id, *c, x);
        else if constexpr (std::is_same_v<T, msg::JoinRoom>)
          s.joinRoom(id, *c, x);
        else if constexpr (std::is_same_v<T, msg::LeaveRoom>)
          s.leaveRoom(id, *c);
        else if constexpr (std::is_same_v<T, msg::SetNickname>)
          s.setNickname(id, *c, x);
        else if constexpr (std::is_same_v<T, msg::SetProperties>)
          s.setProperties(id, *c, x);
        else if constexpr (std::is_same_v<T, msg::Instantiate>)
          s.instantiate(id, *c, x);
        else if constexpr (std::is_same_v<T, msg::Destroy>)
          s.destroy(id, *c, x);
        else if constexpr (std::is_same_v<T, msg::RemoteCall>)
          s.remoteCall(id, *c, x, now);
        else if constexpr (std::is_same_v<T, msg::State>)
          s.state(id, *c, x, now);
      },
      m);
  // Clients are removed only by disconnected(), so `c` is still valid here.
  s.updateStateBucket(*c, owned);
}

void RoomService::flush() {
  for (auto& [version, app] : impl_->apps) {
    if (!app->listDirty) continue;
    app->listDirty = false;
    if (app->lobby.empty()) continue;
    msg::RoomList list = impl_->roomList(*app);
    for (ClientId id : app->lobby) impl_->send(id, list);
  }
  // Versions nobody uses any more.
  std::erase_if(impl_->apps,
                [](const auto& kv) { return kv.second->clients == 0 && kv.second->rooms.empty(); });
}

int RoomService::clientCount() const { return static_cast<int>(impl_->clients.size()); }
int RoomService::roomCount() const { return impl_->roomCount; }
int RoomService::versionCount() const { return static_cast<int>(impl_->apps.size()); }
const RoomServiceCounters& RoomService::counters() const { return impl_->counters; }

}  // namespace engine
