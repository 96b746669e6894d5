/*
 * Follows each connection from admission to removal and routes its messages to the lobby, room and
 * relay rules, all working on one shared Impl. connected() admits a client and queues its Hello
 * deadline; handle() accepts nothing but a Hello first, then dispatches the rest. Misconduct costs
 * strikes, and a spent budget leads to drop(), which only marks the client and asks the transport
 * to close it; the record stays until disconnected(). handle(), expire() and the calls that strike
 * store the caller's time in `now` first, because the helpers read it there. Changed room lists
 * wait for flush().
 */
#include "engine/net/room_service.hpp"

#include <algorithm>
#include <utility>

#include "engine/net/room_service_impl.hpp"

namespace engine {

using rooms::Client;
using rooms::Phase;
using rooms::VersionGroup;

namespace {
// The values are matched by position, so their order must follow the fields of
// AddressBook::Limits.
AddressBook::Limits addressLimits(const RoomServiceConfig& c) {
  return {c.maxPeersPerAddress, c.maxVersionsPerAddress, c.maxRoomsPerAddress, c.banSeconds,
          c.maxBanSeconds};
}
}  // namespace

// `addresses` reads the member `config`, since the parameter has been moved from by then; `config`
// must therefore stay declared before it.
RoomService::Impl::Impl(RoomServiceConfig c, Send s, Kick k)
    : config(std::move(c)),
      send(std::move(s)),
      kick(std::move(k)),
      addresses(addressLimits(config)) {}

Client* RoomService::Impl::client(ClientId id) {
  auto it = clients.find(id);
  return it == clients.end() ? nullptr : &it->second;
}

// The mark is set before the transport is told, so a second drop of the same client does nothing
// and its address is refused once. The client is not erased here, which keeps the caller's
// reference valid.
void RoomService::Impl::drop(ClientId id, Client& c, bool refuseAddress) {
  if (c.kicked) return;
  c.kicked = true;
  if (refuseAddress) {
    ++counters.kicked;
    addresses.refuse(c.address, now);
  }
  kick(id, !refuseAddress);
}

void RoomService::Impl::strike(ClientId id, Client& c) {
  if (!c.strikes.take(now)) drop(id, c, true);
}

void RoomService::Impl::refuse(ClientId id, Client& c, std::uint64_t& counter) {
  ++counter;
  strike(id, c);
}

// On false the message has already been counted and struck, and the client may have been dropped,
// so the caller has only to return.
bool RoomService::Impl::take(ClientId id, Client& c, TokenBucket& allowance) {
  if (allowance.take(now)) return true;
  refuse(id, c, counters.rateLimited);
  return false;
}

void RoomService::Impl::resetAllowances(Client& c) {
  const RateLimits& l = config.limits;
  c.control = TokenBucket(l.controlRate, l.controlBurst, now);
  c.calls = TokenBucket(l.callRate, l.callBurst, now);
  c.state = TokenBucket(l.stateRate, l.stateBurst, now);
  c.strikes = TokenBucket(config.strikeRefillPerSecond, config.strikeBudget, now);
}

// The local `refuse` hides the member of that name: it costs no strike and does not refuse the
// address. It sends the reason before dropping, so that the graceful close can still deliver it.
void RoomService::Impl::hello(ClientId id, Client& c, const msg::Hello& m) {
  auto refuse = [&](std::uint16_t code, const char* why) {
    send(id, msg::Refused{code, why});
    drop(id, c, false);
  };
  if (m.revision != kProtocolRevision)
    return refuse(netcode::kProtocolMismatch, "protocol revision differs");
  if (m.version.empty()) return refuse(netcode::kBadRequest, "empty version");
  auto it = groups.find(m.version);
  if (!addresses.mayUseVersion(c.address, m.version))
    return refuse(netcode::kServerFull, "too many versions from this address");
  // Only a version without a group counts against the limit. With maxVersions 64 and 64 groups, a
  // client naming one of them gets in, while a 65th version is refused. The address was checked
  // before this, so its refusal leaves no empty group behind.
  if (it == groups.end()) {
    if (static_cast<int>(groups.size()) >= config.maxVersions)
      return refuse(netcode::kServerFull, "too many versions");
    auto group = std::make_unique<VersionGroup>();
    group->version = m.version;
    it = groups.emplace(m.version, std::move(group)).first;
  }
  // From here the client counts in its group and in the address book; forget() takes both back,
  // and a set `group` is what tells it to.
  c.group = it->second.get();
  ++c.group->clients;
  addresses.useVersion(c.address, m.version);
  c.nickname = m.nickname;
  c.phase = Phase::Master;
  send(id, msg::Welcome{});
}

// Without remote rooms for this version, the visible rooms go out in the group's own order, full
// ones included, up to kMaxListedRooms.
msg::RoomList RoomService::Impl::roomList(const VersionGroup& group) const {
  if (remote)
    if (auto it = remote->find(group.version); it != remote->end() && !it->second.empty())
      return sharedRoomList(group, it->second);
  msg::RoomList list;
  for (const auto& r : group.rooms) {
    if (!r->visible) continue;
    if (list.rooms.size() == kMaxListedRooms) break;
    list.rooms.push_back(r->listEntry());
  }
  return list;
}

msg::RoomList RoomService::Impl::sharedRoomList(const VersionGroup& group,
                                                const std::vector<RemoteRoom>& others) const {
  struct Listed {
    std::int64_t createdMs;
    const RoomListEntry* entry;
  };
  std::vector<Listed> listed;
  std::vector<RoomListEntry> own;  // this server's rooms in list form (kept for the pointers)
  // `listed` points into `own`; without the reservation a growing vector would move its entries
  // and leave those pointers dangling.
  own.reserve(group.rooms.size());
  for (const auto& r : group.rooms) {
    if (!r->visible) continue;
    own.push_back(r->listEntry());
    listed.push_back({r->createdMs, &own.back()});
  }
  for (const RemoteRoom& r : others)
    if (r.room.visible) listed.push_back({r.room.createdMs, &r.room.entry});
  // Every server sorts the same rooms the same way, so "older" means the same to all players.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    return a.createdMs != b.createdMs ? a.createdMs < b.createdMs : a.entry->name < b.entry->name;
  });
  // The stable partition keeps the creation order within both halves: a full room made at 100 and
  // open ones made at 200 and 300 come out as 200, 300, 100. It must come before the cut below.
  std::stable_partition(listed.begin(), listed.end(), [](const Listed& l) {
    return l.entry->open && l.entry->playerCount < l.entry->maxPlayers;
  });
  msg::RoomList list;
  for (const Listed& l : listed) {
    if (list.rooms.size() == kMaxListedRooms) break;
    list.rooms.push_back(*l.entry);
  }
  return list;
}

// Hidden rooms are found too, so their names count as taken. The pointer leads into the current
// remote table and must not be kept across setRemoteRooms().
const RemoteRoom* RoomService::Impl::remoteRoom(const std::string& version,
                                                const std::string& name) const {
  if (!remote) return nullptr;
  auto it = remote->find(version);
  if (it == remote->end()) return nullptr;
  for (const RemoteRoom& r : it->second)
    if (r.room.entry.name == name) return &r;
  return nullptr;
}

void RoomService::Impl::joinLobby(ClientId id, Client& c) {
  // Inside a room the client keeps its room and only receives the list from now on (a player
  // waiting alone looks for a room to move to); it stops when it enters another room.
  if (c.phase != Phase::InRoom) c.phase = Phase::Lobby;
  c.group->lobby.insert(id);
  send(id, msg::LobbyJoined{});
  // The newcomer gets its list at once, because flush() sends one only after a change.
  send(id, roomList(*c.group));
}

// Takes back what connected() and hello() recorded. A client without an accepted Hello has no
// group, so only its connection is released. The room is left first, while `group` is still set
// and before the test for an unused group.
void RoomService::Impl::forget(ClientId id, Client& c) {
  if (c.group) {
    leaveRoom(id, c);
    c.group->lobby.erase(id);
    --c.group->clients;
    addresses.leaveVersion(c.address, c.group->version);
    if (c.group->clients == 0 && c.group->rooms.empty()) {
      std::string version = c.group->version;  // the key must outlive the erased entry
      groups.erase(version);
    }
    c.group = nullptr;
  }
  addresses.release(c.address);
}

RoomService::RoomService(RoomServiceConfig config, Send send, Kick kick)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(send), std::move(kick))) {}

RoomService::~RoomService() = default;

bool RoomService::connected(ClientId id, PeerAddress address, double now, std::string* why) {
  Impl& s = *impl_;
  s.now = now;
  // An id still on record is removed in full first, so that its old room, group and address counts
  // do not linger under the new connection.
  if (s.clients.contains(id)) disconnected(id);
  if (!s.addresses.admit(address, now)) {
    ++s.counters.refusedConnections;
    if (why)
      *why = s.addresses.refused(address, now)
                 ? "this address is refused for a while after a dropped connection"
                 : "too many connections from this address";
    return false;
  }
  Client& c = s.clients[id];
  c.address = address;
  s.resetAllowances(c);
  // The waiting time is the same for all clients, so with a clock that never runs back the queue
  // stays sorted by deadline and expire() need only look at its front.
  s.hellos.push_back({now + s.config.helloSeconds, id});
  return true;
}

void RoomService::disconnected(ClientId id) {
  Client* c = impl_->client(id);
  if (!c) return;
  impl_->forget(id, *c);
  impl_->clients.erase(id);
}

bool RoomService::welcomed(ClientId id) const {
  auto it = impl_->clients.find(id);
  return it != impl_->clients.end() && it->second.phase != Phase::AwaitHello && !it->second.kicked;
}

void RoomService::misbehaved(ClientId id, double now) {
  impl_->now = now;
  if (Client* c = impl_->client(id); c && !c->kicked) impl_->strike(id, *c);
}

void RoomService::invalid(ClientId id, double now) {
  impl_->now = now;
  ++impl_->counters.invalidMessages;
  // The count above rises even for an unknown or already dropped client; the strike needs one that
  // is still being served.
  if (Client* c = impl_->client(id); c && !c->kicked) impl_->strike(id, *c);
}

void RoomService::expire(double now) {
  Impl& s = *impl_;
  s.now = now;
  // With helloSeconds 3, a client connected at 10.0 is dropped by the first call at 13.0 or later
  // if it still owes its Hello.
  while (!s.hellos.empty() && s.hellos.front().at <= now) {
    const ClientId id = s.hellos.front().id;
    s.hellos.pop_front();
    // An id is reused only after its client left, and a new client's deadline is queued later.
    // Dropped, but its address is not refused: a silent peer takes one of the address's few
    // connections and nothing else, and others behind the same address are not locked out.
    if (Client* c = s.client(id); c && c->phase == Phase::AwaitHello) {
      ++s.counters.kicked;
      s.drop(id, *c, false);
    }
  }
  // The address book is swept at most once a second, however often this is called.
  if (now >= s.nextAddressExpiry) {
    s.addresses.expire(now);
    s.nextAddressExpiry = now + 1;
  }
}

void RoomService::handle(ClientId id, const Message& m, double now) {
  Impl& s = *impl_;
  s.now = now;
  Client* c = s.client(id);
  // A dropped client may still have messages on the way; they are ignored until the transport
  // reports it gone.
  if (!c || c->kicked) return;
  if (!isClientMessage(m)) {
    invalid(id, now);
    return;
  }
  if (c->phase == Phase::AwaitHello) {
    if (auto* h = std::get_if<msg::Hello>(&m))
      s.hello(id, *c, *h);
    else
      invalid(id, now);
    return;
  }
  const bool streamed =
      std::holds_alternative<msg::State>(m) || std::holds_alternative<msg::RemoteCall>(m);
  // States and remote calls do not draw on the control allowance, so a busy stream cannot use up
  // what joining and leaving need.
  if (!streamed && !s.take(id, *c, c->control)) return;
  // Taken before the dispatch, which may change the number; resizeStateAllowance() needs the old
  // count beside the new one.
  const int owned = c->ownedObjects;
  // The chain has no final else: a new client message without a branch here would compile and be
  // silently ignored.
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, msg::Hello>)
          invalid(id, now);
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
          s.remoteCall(id, *c, x);
        else if constexpr (std::is_same_v<T, msg::State>)
          s.state(id, *c, x);
      },
      m);
  // Clients are removed only by disconnected(), so `c` is still valid here.
  s.resizeStateAllowance(*c, owned);
}

// The list is built once per group and shared by its lobby. The mark is cleared even for an empty
// lobby, since whoever joins later gets a fresh list from joinLobby().
void RoomService::flush() {
  for (auto& [version, group] : impl_->groups) {
    if (!group->listDirty) continue;
    group->listDirty = false;
    if (group->lobby.empty()) continue;
    msg::RoomList list = impl_->roomList(*group);
    for (ClientId id : group->lobby) impl_->send(id, list);
  }
  // Versions nobody uses any more.
  std::erase_if(impl_->groups,
                [](const auto& kv) { return kv.second->clients == 0 && kv.second->rooms.empty(); });
}

void RoomService::setRemoteRooms(std::shared_ptr<const RemoteRooms> rooms) {
  Impl& s = *impl_;
  // The lists of every version that had or has remote rooms change.
  for (const auto* table : {s.remote.get(), rooms.get()}) {
    if (!table) continue;
    for (const auto& [version, list] : *table)
      if (auto it = s.groups.find(version); it != s.groups.end()) it->second->listDirty = true;
  }
  // Replaced only after the loop, which still reads the old table: a version whose last remote
  // room vanished appears nowhere else.
  s.remote = std::move(rooms);
}

// Reading clears the mark, so a change is reported to one caller only.
bool RoomService::takeRoomsChanged() { return std::exchange(impl_->roomsChanged, false); }

// Hidden rooms are included with their flag; the list builder leaves them out, while remoteRoom()
// still finds them.
std::vector<SharedRoom> RoomService::sharedRooms() const {
  std::vector<SharedRoom> out;
  for (const auto& [version, group] : impl_->groups)
    for (const auto& r : group->rooms)
      out.push_back({version, r->listEntry(), r->visible, r->createdMs});
  return out;
}

bool RoomService::refusing(PeerAddress address, double now) const {
  return impl_->addresses.refused(address, now);
}

// Includes clients that still owe their Hello and dropped ones not yet reported gone.
int RoomService::clientCount() const { return static_cast<int>(impl_->clients.size()); }
int RoomService::roomCount() const { return impl_->roomCount; }
int RoomService::versionCount() const { return static_cast<int>(impl_->groups.size()); }
int RoomService::addressCount() const { return impl_->addresses.size(); }
const RoomServiceCounters& RoomService::counters() const { return impl_->counters; }
const RoomServiceConfig& RoomService::config() const { return impl_->config; }

}  // namespace engine
