/*
 * Keeps a client connected to a room server over ENet, driven by repeated calls to service().
 * connect() starts the first attempt; retries, timeouts, incoming messages and outgoing state
 * records are then worked through in serviceOnce(). Each accepted message goes to handle(), which
 * updates the local picture of room, players and objects and tells the listeners. An attempt
 * counts as successful only when Welcome arrives, not when the transport connects. A redirect
 * drops the current server and reuses the same attempt path to reach another one, where the room
 * is asked for again.
 */
#include "engine/net/network_client.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/net/byte_stream.hpp"
#include "engine/net/enet_support.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/monotonic_clock.hpp"

namespace engine {

namespace {
constexpr int kTimeoutMs = 3000;
// Bounds the work of one service() call; events beyond it wait for the next call.
constexpr int kMaxEventsPerService = 1024;
constexpr double kIncomingStateRate = 50;  // per view, a little above the server's allowance
constexpr double kIncomingCallRate = 20;

// `max` counts bytes, not characters. Empty text passes, so callers that need a name test for that
// themselves.
bool validText(std::string_view s, std::size_t max) {
  return s.size() <= max && isPrintableText(s);
}
}  // namespace

std::string defaultServerAddress() {
  return Settings::get("server", "127.0.0.1:" + std::to_string(kDefaultServerPort));
}

// Owns one ENet host and its only peer. The peer's memory belongs to the host, so it is reset
// before the host is destroyed. A null peer means the link is closed while the host, with its
// traffic totals, still exists.
struct NetworkClient::Host {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  ~Host() {
    if (peer) enet_peer_reset(peer);
    if (host) enet_host_destroy(host);
  }
};

NetworkClient::NetworkClient() = default;

NetworkClient::~NetworkClient() {
  if (host_ && host_->peer && state_ != ClientState::Disconnected) {
    enet_peer_disconnect_now(host_->peer, 0);
    enet_host_flush(host_->host);
    // enet_peer_disconnect_now() has already reset the peer, so the pointer is cleared to keep
    // ~Host from doing it again.
    host_->peer = nullptr;
  }
}

bool NetworkClient::connect(std::string_view version, std::string_view address) {
  if (state_ != ClientState::Disconnected) {
    log::warning("network: connect ignored, already connected or connecting");
    return false;
  }
  if (version.empty() || !validText(version, kMaxVersionLength)) {
    log::warning("network: invalid version string");
    return false;
  }
  std::string text = address.empty() ? defaultServerAddress() : std::string(address);
  if (!parseServerAddress(text)) {
    log::error("network: bad server address \"" + text + "\" (expected host:port)");
    return false;
  }
  if (!enet_support::initialise()) return false;
  address_ = text;
  version_ = std::string(version);
  attempt_ = 0;
  stats_ = {};
  // A first attempt that cannot start is reported by the return value alone: the state stays
  // Disconnected, no retry is planned and onConnectFailed is not sent.
  if (!startAttempt()) {
    host_.reset();
    return false;
  }
  state_ = ClientState::Connecting;
  return true;
}

// Builds the new host completely before touching host_, so an early return leaves the previous
// host and its totals in place.
bool NetworkClient::startAttempt() {
  // connect() and followRedirect() store only addresses that parse, so the result is used without
  // a test.
  auto parsed = parseServerAddress(address_);
  ENetAddress target{};
  if (enet_address_set_host(&target, parsed->first.c_str()) != 0) {
    log::error("network: cannot resolve server host " + parsed->first);
    return false;
  }
  target.port = parsed->second;
  auto host = std::make_unique<Host>();
  ENetAddress local{};
  if (!localAddress_.empty() && enet_address_set_host_ip(&local, localAddress_.c_str()) != 0) {
    log::error("network: bad local address " + localAddress_);
    return false;
  }
  host->host = enet_host_create(localAddress_.empty() ? nullptr : &local, 1, kChannelCount, 0, 0);
  if (!host->host) {
    log::error("network: cannot open a client socket");
    return false;
  }
  enet_support::configureHost(host->host);
  host->peer = enet_host_connect(host->host, &target, kChannelCount, 0);
  if (!host->peer) {
    log::error("network: cannot start the connection");
    return false;
  }
  enet_support::configurePeer(host->peer, kTimeoutMs);
  // The assignment to host_ destroys the old host and its totals, so they are added to stats_
  // first.
  if (host_) {
    // Counts carry over the attempts.
    stats_.bytesSent += host_->host->totalSentData;
    stats_.bytesReceived += host_->host->totalReceivedData;
    stats_.packetsSent += host_->host->totalSentPackets;
    stats_.packetsReceived += host_->host->totalReceivedPackets;
  }
  host_ = std::move(host);
  ++attempt_;
  welcomed_ = false;
  refusal_.clear();
  fatalRefusal_ = false;
  nextAttemptAt_ = 0;
  attemptDeadline_ = monotonicSeconds() + retry_.attemptSeconds;
  return true;
}

void NetworkClient::attemptFailed(std::string reason) {
  if (host_ && host_->peer) {
    enet_peer_reset(host_->peer);
    host_->peer = nullptr;
  }
  // A maxAttempts of zero or less means no limit; a fatal refusal ends the retries whatever the
  // limit.
  const bool more = !fatalRefusal_ && (retry_.maxAttempts <= 0 || attempt_ < retry_.maxAttempts);
  ConnectFailure failure{attempt_, std::move(reason), -1};
  if (more) {
    double delay = retry_.firstDelay;
    // The delay doubles with each attempt after the first: with firstDelay 1 and maxDelay 5,
    // attempts 1 to 4 are followed by waits of 1, 2, 4 and 5 seconds, the last cut down from 8 by
    // the min below.
    for (int i = 1; i < attempt_ && delay < retry_.maxDelay; ++i) delay *= 2;
    failure.retryInSeconds = std::min(delay, retry_.maxDelay);
    nextAttemptAt_ = monotonicSeconds() + failure.retryInSeconds;
  }
  notify([&](NetworkListener& l) { l.onConnectFailed(failure); });
  // A listener may have called disconnect() during the notification, which has then finished the
  // job already; without the state test onDisconnected would be sent twice.
  if (!more && state_ == ClientState::Connecting) finishDisconnect();
}

void NetworkClient::disconnect() {
  if (state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) return;
  if (!host_ || !host_->peer) {
    finishDisconnect();  // between attempts: nothing to close
    return;
  }
  // The leave has to be queued while the peer still accepts messages, so it comes before the
  // disconnect request.
  if (inRoom_) leaveRoom();
  state_ = ClientState::Disconnecting;
  // If the server has not confirmed by then, serviceOnce() resets the peer and finishes alone.
  disconnectDeadline_ = monotonicSeconds() + 1.0;
  // A plain disconnect would discard what is still queued (the leave, a last remote call);
  // this one goes out after them.
  enet_peer_disconnect_later(host_->peer, 0);
}

// Drops everything tied to the connection but keeps the nickname, the local properties and the
// listeners for the next connect(). Listeners are told last, when the state is already
// Disconnected, so one of them may call connect() from the callback.
void NetworkClient::finishDisconnect() {
  if (host_) {
    stats_.bytesSent += host_->host->totalSentData;
    stats_.bytesReceived += host_->host->totalReceivedData;
    stats_.packetsSent += host_->host->totalSentPackets;
    stats_.packetsReceived += host_->host->totalReceivedPackets;
  }
  host_.reset();
  state_ = ClientState::Disconnected;
  welcomed_ = false;
  nextAttemptAt_ = 0;
  inLobby_ = false;
  watching_ = false;
  roomList_.clear();
  pendingRoomRequest_ = false;
  movingToRoom_ = false;
  clearRoom();
  notify([](NetworkListener& l) { l.onDisconnected(); });
}

// onServiced follows even when serviceOnce() returns early, so listeners get it once per call.
void NetworkClient::service() {
  serviceOnce();
  notify([](NetworkListener& l) { l.onServiced(); });
}

void NetworkClient::serviceOnce() {
  if (state_ == ClientState::Connecting && nextAttemptAt_ > 0) {
    // Waiting to try again.
    if (monotonicSeconds() < nextAttemptAt_) return;
    // Success clears nextAttemptAt_, and control falls through to poll the new host in the same
    // call.
    if (!startAttempt()) {
      attemptFailed("the connection could not be started");
      return;
    }
  }
  if (!host_ || !host_->peer) return;
  ENetEvent event;
  bool lost = false;
  int handled = 0;
  // host_ and its peer are tested again before each event, because handling the previous one may
  // have run a listener or followed a redirect that dropped them. The zero timeout makes this a
  // poll that does not block.
  while (!lost && handled++ < kMaxEventsPerService && host_ && host_->peer &&
         enet_host_service(host_->host, &event, 0) > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        // Only the transport is up at this point; Hello asks the server to accept this client, and
        // the attempt deadline keeps running until Welcome.
        if (state_ == ClientState::Connecting) {
          state_ = ClientState::Connected;
          sendMessage(msg::Hello{kProtocolRevision, version_, nickname_});
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        // A received packet belongs to the caller, who must destroy it. Decoding comes first
        // because bytes() only views the packet's memory.
        auto m = decodeMessage(enet_support::bytes(event.packet));
        enet_packet_destroy(event.packet);
        if (!m || isClientMessage(*m)) {
          ++stats_.invalidMessages;
          break;
        }
        // While disconnecting, packets are still drained so that the closing handshake can
        // complete, but their content no longer changes anything.
        if (state_ != ClientState::Disconnecting) handle(*m);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        // ENet has reset the peer by the time it reports this event, so the pointer is just
        // dropped.
        host_->peer = nullptr;
        lost = true;
        break;
      default: break;
    }
  }
  // Handling a message can end in finishDisconnect(), for example when a redirect cannot be
  // followed and no attempts are left.
  if (!host_) return;
  // Covers the transport handshake and the wait for Welcome alike, so a server that connects but
  // stays silent still runs into the deadline.
  const bool attempting =
      (state_ == ClientState::Connecting || state_ == ClientState::Connected) && !welcomed_;
  if (attempting && (lost || monotonicSeconds() > attemptDeadline_)) {
    // Back to Connecting: this attempt is over, whatever it reached.
    state_ = ClientState::Connecting;
    char waited[48];
    std::snprintf(waited, sizeof waited, "no answer within %.1f s", retry_.attemptSeconds);
    // A refusal is usually followed by a disconnect, so it is looked at first; otherwise the less
    // useful "no answer" would hide it.
    std::string reason = !refusal_.empty() ? "refused: " + refusal_
                         : lost            ? std::string("no answer from the server")
                                           : std::string(waited);
    attemptFailed(std::move(reason));
    return;
  }
  if (!lost && state_ == ClientState::Disconnecting && monotonicSeconds() > disconnectDeadline_) {
    enet_peer_reset(host_->peer);
    host_->peer = nullptr;
    lost = true;
  }
  if (lost) {
    finishDisconnect();
    return;
  }
  // States are queued before the flush so that they leave in this call and not in the next one.
  if (inRoom_) sendStates();
  enet_host_flush(host_->host);
}

// Gives -1 while there is no host. Each attempt opens a new socket, so a caller that waits on the
// descriptor must ask for it again.
int NetworkClient::socketDescriptor() const {
  return host_ && host_->host ? static_cast<int>(host_->host->socket) : -1;
}

// True means the message was queued, not that it arrived.
bool NetworkClient::sendMessage(const Message& m) {
  if (!host_ || !host_->peer) return false;
  return enet_support::send(host_->peer, m);
}

template <class F>
void NetworkClient::notify(F&& f) {
  // Listeners may add or remove listeners while being notified.
  std::vector<NetworkListener*> snapshot = listeners_;
  // Each pointer from the copy is looked up in the live list before the call: a listener removed
  // by an earlier callback is skipped, and one added meanwhile waits for the next notification.
  for (NetworkListener* l : snapshot)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

// The local and master flags are worked out from localId_ and masterId_ at this moment, so both
// must be set before a roster is converted.
NetPlayer NetworkClient::toPlayer(const PlayerRecord& r) const {
  NetPlayer p{r.id, r.nickname, r.properties, r.id == localId_, r.id == masterId_};
  return p;
}

// The pointer is valid only until players_ changes. Callers that notify pass a copy, since a
// callback may leave the room.
NetPlayer* NetworkClient::findPlayer(int id) {
  for (auto& p : players_)
    if (p.id == id) return &p;
  return nullptr;
}

// Forgets the room without telling listeners about the players and objects dropped.
// localProperties_ survives, so it can be carried into the next room.
void NetworkClient::clearRoom() {
  inRoom_ = false;
  roomName_.clear();
  roomMaxPlayers_ = 0;
  localId_ = 0;
  masterId_ = 0;
  players_.clear();
  objects_.clear();
  observers_.clear();
  incomingCalls_.clear();
  incomingStates_.clear();
  pendingRecords_.clear();
  nextViewSerial_ = 1;
}

// Fields are updated before listeners are notified, so a callback that queries the client sees the
// new state. Messages about the contents of a room have no effect outside one.
void NetworkClient::handle(const Message& m) {
  if (std::holds_alternative<msg::Welcome>(m)) {
    welcomed_ = true;
    // After a redirect onConnectedToMaster is not repeated: to the listeners the move is just part
    // of the join they are waiting for.
    if (movingToRoom_) {
      // Arrived at the room's server: the lobby again if it was in it, then the room.
      movingToRoom_ = false;
      if (lobbyAfterMove_) sendMessage(msg::JoinLobby{});
      sendMessage(msg::JoinRoom{joiningRoom_});
      return;
    }
    notify([](NetworkListener& l) { l.onConnectedToMaster(); });
  } else if (auto* refused = std::get_if<msg::Refused>(&m)) {
    log::warning("network: the server refused this client: " + refused->message + " (" +
                 std::to_string(refused->code) + ")");
    refusal_ = refused->message;
    // The flag is acted on later, in serviceOnce(), when the server closes the link or the
    // deadline passes.
    fatalRefusal_ =
        refused->code == netcode::kProtocolMismatch || refused->code == netcode::kBadRequest;
  } else if (std::holds_alternative<msg::LobbyJoined>(m)) {
    const bool again = lobbyAfterMove_;  // back in the lobby after a move: nothing new to tell
    lobbyAfterMove_ = false;
    if (again) {
      // If RoomJoined came before this answer, the player is already in the room and must not be
      // marked as in the lobby.
      inLobby_ = !inRoom_;
      return;
    }
    // From inside a room, joining the lobby only means watching its list; inLobby_ is for players
    // outside a room.
    if (inRoom_)
      watching_ = true;
    else
      inLobby_ = true;
    notify([](NetworkListener& l) { l.onJoinedLobby(); });
  } else if (auto* roomList = std::get_if<msg::RoomList>(&m)) {
    // A list can still be on its way when the lobby is left, and is then dropped.
    if (!inLobby_ && !watchingLobby()) return;
    roomList_ = roomList->rooms;
    notify([](NetworkListener& l) { l.onRoomListUpdate(); });
  } else if (auto* roomJoined = std::get_if<msg::RoomJoined>(&m)) {
    pendingRoomRequest_ = false;
    inLobby_ = false;
    watching_ = false;
    roomList_.clear();
    clearRoom();
    inRoom_ = true;
    roomName_ = roomJoined->name;
    roomMaxPlayers_ = roomJoined->maxPlayers;
    localId_ = roomJoined->localId;
    masterId_ = roomJoined->masterId;
    // Has to follow the two id assignments, because toPlayer() compares against them.
    for (const auto& r : roomJoined->players) players_.push_back(toPlayer(r));
    // Properties set outside a room were only stored, so they are sent now and also written over
    // the local roster entry.
    if (!localProperties_.empty()) sendMessage(msg::SetProperties{localId_, localProperties_});
    if (NetPlayer* me = findPlayer(localId_)) me->properties = localProperties_;
    // The creator of a room gets both callbacks, in this order.
    if (roomJoined->created) notify([](NetworkListener& l) { l.onCreatedRoom(); });
    notify([](NetworkListener& l) { l.onJoinedRoom(); });
  } else if (auto* redirect = std::get_if<msg::Redirect>(&m)) {
    followRedirect(*redirect);
  } else if (auto* joinFailed = std::get_if<msg::JoinFailed>(&m)) {
    pendingRoomRequest_ = false;
    notify([&](NetworkListener& l) { l.onJoinRoomFailed(joinFailed->code, joinFailed->message); });
  } else if (auto* createFailed = std::get_if<msg::CreateFailed>(&m)) {
    pendingRoomRequest_ = false;
    notify([&](NetworkListener& l) {
      l.onCreateRoomFailed(createFailed->code, createFailed->message);
    });
  } else if (auto* playerEntered = std::get_if<msg::PlayerEntered>(&m)) {
    if (!inRoom_ || findPlayer(playerEntered->player.id)) return;
    players_.push_back(toPlayer(playerEntered->player));
    // Listeners get a copy, because one that leaves the room would empty players_ under a
    // reference.
    NetPlayer entered = players_.back();
    notify([&](NetworkListener& l) { l.onPlayerEnteredRoom(entered); });
  } else if (auto* playerLeft = std::get_if<msg::PlayerLeft>(&m)) {
    NetPlayer* p = inRoom_ ? findPlayer(playerLeft->playerId) : nullptr;
    // The local player is not removed by a message; that happens through leaveRoom() or a lost
    // connection.
    if (!p || p->isLocal) return;
    NetPlayer left = *p;
    std::erase_if(players_, [&](const NetPlayer& q) { return q.id == playerLeft->playerId; });
    incomingCalls_.erase(playerLeft->playerId);
    masterId_ = playerLeft->masterId;
    // The departure may have moved the master role, so the flag is worked out again for all who
    // remain.
    for (auto& q : players_) q.isMaster = q.id == masterId_;
    notify([&](NetworkListener& l) { l.onPlayerLeftRoom(left); });
  } else if (auto* playerUpdated = std::get_if<msg::PlayerUpdated>(&m)) {
    NetPlayer* p = inRoom_ ? findPlayer(playerUpdated->player.id) : nullptr;
    if (!p) return;
    p->nickname = playerUpdated->player.nickname;
    p->properties = playerUpdated->player.properties;
    // A change made by the master client reaches the local player here. Without this copy the next
    // room would be sent the old values.
    if (p->isLocal) localProperties_ = p->properties;
    NetPlayer updated = *p;
    notify([&](NetworkListener& l) { l.onPlayerPropertiesUpdate(updated); });
  } else if (auto* objectCreated = std::get_if<msg::ObjectCreated>(&m)) {
    // An object of this player is in objects_ since instantiate(), so only those of other known
    // players are added here.
    if (!inRoom_ || objectCreated->ownerId == localId_ || !findPlayer(objectCreated->ownerId))
      return;
    // The path must match an entry exactly; with an empty list all objects of other players are
    // refused.
    if (std::find(allowedTemplates_.begin(), allowedTemplates_.end(), objectCreated->path) ==
        allowedTemplates_.end()) {
      ++stats_.refusedObjects;
      return;
    }
    for (const auto& o : objects_)
      if (o.viewId == objectCreated->viewId) return;
    objects_.push_back({objectCreated->viewId, objectCreated->ownerId, objectCreated->path,
                        objectCreated->position, objectCreated->rotation, objectCreated->group});
    NetObject created = objects_.back();
    notify([&](NetworkListener& l) { l.onObjectInstantiated(created); });
  } else if (auto* objectRemoved = std::get_if<msg::ObjectRemoved>(&m)) {
    // An unchanged size afterwards means the view was unknown or belongs to this player, and
    // listeners hear nothing.
    auto before = objects_.size();
    std::erase_if(objects_, [&](const NetObject& o) {
      return o.viewId == objectRemoved->viewId && o.ownerId != localId_;
    });
    if (objects_.size() == before) return;
    observers_.erase(objectRemoved->viewId);
    incomingStates_.erase(objectRemoved->viewId);
    int viewId = objectRemoved->viewId;
    notify([&](NetworkListener& l) { l.onObjectRemoved(viewId); });
  } else if (auto* remoteCallFrom = std::get_if<msg::RemoteCallFrom>(&m)) {
    if (!inRoom_) return;
    if (std::find(allowedCalls_.begin(), allowedCalls_.end(), remoteCallFrom->name) ==
        allowedCalls_.end()) {
      ++stats_.droppedRemoteCalls;
      return;
    }
    // The room's own view, or one of the sender's objects.
    if (remoteCallFrom->viewId != 0 &&
        std::none_of(objects_.begin(), objects_.end(), [&](const NetObject& o) {
          return o.viewId == remoteCallFrom->viewId && o.ownerId == remoteCallFrom->senderId;
        })) {
      ++stats_.droppedRemoteCalls;
      return;
    }
    // try_emplace() keeps an existing limiter, so the allowance belongs to the sender: a noisy
    // player cannot use up that of another.
    auto it =
        incomingCalls_.try_emplace(remoteCallFrom->senderId, kIncomingCallRate, kIncomingCallRate)
            .first;
    if (!it->second.take(monotonicSeconds())) {
      ++stats_.rateLimited;
      return;
    }
    RemoteCallEvent call{remoteCallFrom->name, remoteCallFrom->senderId, remoteCallFrom->viewId};
    notify([&](NetworkListener& l) { l.onRemoteCall(call); });
  } else if (auto* stateFrom = std::get_if<msg::StateFrom>(&m)) {
    auto object = std::find_if(objects_.begin(), objects_.end(),
                               [&](const NetObject& o) { return o.viewId == stateFrom->viewId; });
    auto records = parseStateFrame(stateFrom->frame);
    // States travel on their own unreliable channel, so a frame can arrive before its object is
    // created or after it is removed. Such frames are counted and dropped.
    if (!inRoom_ || object == objects_.end() || object->ownerId == localId_ || !records) {
      ++stats_.rejectedStates;
      return;
    }
    auto it = incomingStates_.try_emplace(stateFrom->viewId, kIncomingStateRate, kIncomingStateRate)
                  .first;
    // A frame is charged once, however many records it carries.
    if (!it->second.take(monotonicSeconds())) {
      ++stats_.rateLimited;
      return;
    }
    const int viewId = stateFrom->viewId;
    // Oldest first, so the newest is what the copy keeps.
    for (const StateReader& record : *records) {
      // The observer is looked up afresh for each record, as the callbacks for the previous one
      // may have detached it.
      ++stats_.statesReceived;
      // An observer that destroys its object while reading detaches itself.
      if (auto obs = observers_.find(viewId); obs != observers_.end()) {
        // The observer reads from its own copy, so listeners still get the record unread.
        StateReader copy = record;
        obs->second->readState(copy);
      }
      notify([&](NetworkListener& l) { l.onStateRecord(viewId, record); });
    }
  } else if (auto* error = std::get_if<msg::Error>(&m)) {
    log::warning("network: the server refused a request: " + error->message + " (" +
                 std::to_string(error->code) + ")");
  }
}

// The pending flag is cleared before the notification, so a listener can ask for another room
// straight from the callback.
void NetworkClient::failJoin(std::string message) {
  pendingRoomRequest_ = false;
  notify([&](NetworkListener& l) { l.onJoinRoomFailed(netcode::kRoomMissing, message); });
}

void NetworkClient::followRedirect(const msg::Redirect& r) {
  // A redirect counts only as the answer to the joinRoom() in progress, and for the same room.
  if (!pendingRoomRequest_ || r.room != joiningRoom_ || inRoom_) {
    ++stats_.invalidMessages;  // not asked for
    return;
  }
  // One redirect is followed per joinRoom(), so two servers that name each other cannot send the
  // client back and forth forever.
  if (redirected_) return failJoin("the room's server sent it on again");
  if (!parseServerAddress(r.address)) return failJoin("the room's server has a bad address");
  log::info("network: room " + r.room + " is on " + r.address + "; moving there");
  redirected_ = true;
  // Must be read before inLobby_ is cleared; the Welcome branch uses it to enter the lobby again
  // on the new server.
  lobbyAfterMove_ = inLobby_;
  inLobby_ = false;
  watching_ = false;
  // This server is left at once: nothing more is owed to it.
  enet_peer_disconnect_now(host_->peer, 0);
  enet_host_flush(host_->host);
  host_->peer = nullptr;
  address_ = r.address;
  // The new server gets the full number of attempts. pendingRoomRequest_ stays set during the
  // move, so another create or join is refused until this one is answered.
  attempt_ = 0;
  state_ = ClientState::Connecting;
  movingToRoom_ = true;
  if (!startAttempt()) attemptFailed("the connection to the room's server could not be started");
}

bool NetworkClient::joinLobby() {
  if (!isConnected()) {
    log::warning("network: joinLobby needs a connection");
    return false;
  }
  // inLobby_ changes only when LobbyJoined arrives, so true here means no more than that the
  // request is queued.
  return sendMessage(msg::JoinLobby{});
}

bool NetworkClient::createRoom(std::string_view name, const RoomOptions& options) {
  if (!isConnected() || inRoom_ || pendingRoomRequest_) {
    log::warning("network: createRoom needs a connection outside a room");
    return false;
  }
  // The message carries maxPlayers in one byte, so the range is checked before the cast:
  // unchecked, 300 would become 44.
  if (name.empty() || !validText(name, kMaxRoomNameLength) || options.maxPlayers < 0 ||
      options.maxPlayers > kMaxPlayersPerRoom) {
    log::warning("network: createRoom refused: bad name or player count");
    return false;
  }
  pendingRoomRequest_ = true;
  return sendMessage(msg::CreateRoom{std::string(name),
                                     static_cast<std::uint8_t>(options.maxPlayers), options.open,
                                     options.visible});
}

bool NetworkClient::joinRoom(std::string_view name) {
  if (!isConnected() || inRoom_ || pendingRoomRequest_) {
    log::warning("network: joinRoom needs a connection outside a room");
    return false;
  }
  if (name.empty() || !validText(name, kMaxRoomNameLength)) {
    log::warning("network: joinRoom refused: bad room name");
    return false;
  }
  pendingRoomRequest_ = true;
  joiningRoom_ = std::string(name);
  redirected_ = false;
  return sendMessage(msg::JoinRoom{joiningRoom_});
}

// Does not wait for the server: the room is gone locally at once, and room messages still on their
// way are then ignored by handle(). No callback is sent.
bool NetworkClient::leaveRoom() {
  if (!inRoom_) return false;
  sendMessage(msg::LeaveRoom{});
  // A player that watched the list from its room is in the lobby once out.
  if (watching_) inLobby_ = true;
  watching_ = false;
  clearRoom();
  return true;
}

void NetworkClient::setNickname(std::string_view nickname) {
  if (!validText(nickname, kMaxNicknameLength)) {
    log::warning("network: nickname refused (too long or control characters)");
    return;
  }
  // A name set before connecting is kept here and travels in Hello.
  nickname_ = std::string(nickname);
  if (NetPlayer* me = findPlayer(localId_)) me->nickname = nickname_;
  if (isConnected()) sendMessage(msg::SetNickname{nickname_});
}

bool NetworkClient::setScore(std::int32_t score) {
  return setCustomProperties(localId_, {{"score", score}});
}

bool NetworkClient::setCustomProperties(int playerId, const PropertyList& properties) {
  for (const auto& [key, value] : properties) {
    if (key.empty() || !validText(key, kMaxPropertyKeyLength)) {
      log::warning("network: property key refused: \"" + key + "\"");
      return false;
    }
  }
  // Outside a room localId_ is 0, so id 0 then means the local player. The values are stored, and
  // handle() sends them once a room is joined.
  bool local = playerId == localId_;
  NetPlayer* target = inRoom_ ? findPlayer(playerId) : nullptr;
  if (!local && !target) {
    log::warning("network: no player " + std::to_string(playerId) + " in the room");
    return false;
  }
  if (!local && !isMasterClient()) {
    log::warning("network: only the master client sets other players' properties");
    return false;
  }
  // The merge works on a copy, so going over the limit leaves the present properties as they were.
  PropertyList merged = local ? localProperties_ : target->properties;
  mergeProperties(merged, properties);
  if (merged.size() > kMaxProperties) {
    log::warning("network: more than " + std::to_string(kMaxProperties) +
                 " properties on a player");
    return false;
  }
  if (local) localProperties_ = merged;
  if (target) target->properties = merged;
  // Only the given changes are sent, not the merged list.
  if (inRoom_) return sendMessage(msg::SetProperties{playerId, properties});
  return true;
}

NetPlayer NetworkClient::localPlayer() const {
  for (const auto& p : players_)
    if (p.isLocal) return p;
  // Outside a room there is no roster entry, so one with id 0 is put together from the stored
  // nickname and properties.
  return NetPlayer{0, nickname_, localProperties_, true, false};
}

std::vector<NetPlayer> NetworkClient::players() const { return players_; }

std::vector<NetPlayer> NetworkClient::otherPlayers() const {
  std::vector<NetPlayer> out;
  for (const auto& p : players_)
    if (!p.isLocal) out.push_back(p);
  return out;
}

std::optional<NetPlayer> NetworkClient::player(int id) const {
  for (const auto& p : players_)
    if (p.id == id) return p;
  return std::nullopt;
}

// Outside a room both ids are 0 and would compare equal, so inRoom_ must be tested as well.
bool NetworkClient::isMasterClient() const { return inRoom_ && masterId_ == localId_; }

bool NetworkClient::remoteCall(std::string_view name, int viewId) {
  if (!inRoom_) return false;
  // handle() applies the same ownership rule on the receiving side, where such a call would be
  // dropped.
  if (viewId != 0 && !isMine(viewId)) {
    log::warning("network: remote call \"" + std::string(name) + "\" on a view of another player");
    return false;
  }
  if (std::find(allowedCalls_.begin(), allowedCalls_.end(), name) == allowedCalls_.end()) {
    log::warning("network: remote call \"" + std::string(name) + "\" is not allowed");
    return false;
  }
  // Taken after the other checks, so a refused call does not use up the allowance.
  if (!outgoingCalls_.take(monotonicSeconds())) {
    log::warning("network: remote calls sent too fast; \"" + std::string(name) + "\" dropped");
    return false;
  }
  return sendMessage(msg::RemoteCall{viewId, std::string(name)});
}

// Returns the new view id, or 0 when refused. The object is added at once without waiting for the
// server, and onObjectInstantiated is not sent for it.
int NetworkClient::instantiate(std::string_view templatePath, Vec3 position, Quat rotation,
                               int group) {
  if (!inRoom_) return 0;
  int own = static_cast<int>(std::count_if(
      objects_.begin(), objects_.end(), [&](const NetObject& o) { return o.ownerId == localId_; }));
  if (templatePath.empty() || !validText(templatePath, kMaxTemplatePathLength) ||
      !isBounded(position) || !isValidRotation(rotation) || group < 0 || group > kMaxGroup ||
      own >= kMaxObjectsPerPlayer) {
    log::warning("network: instantiate refused for \"" + std::string(templatePath) + "\"");
    return 0;
  }
  int viewId = 0;
  // Each player numbers views within its own block, so ids of different players cannot collide:
  // with blocks of 1000, player 3 would get 3001 to 3999. The serial only moves forward within a
  // room, so a late message about a destroyed object cannot hit a newer one.
  while (nextViewSerial_ < kViewIdsPerPlayer && viewId == 0) {
    int candidate = localId_ * kViewIdsPerPlayer + nextViewSerial_++;
    if (!std::any_of(objects_.begin(), objects_.end(),
                     [&](const NetObject& o) { return o.viewId == candidate; }))
      viewId = candidate;
  }
  // The block is used up; numbering starts again only when the room is cleared.
  if (viewId == 0) return 0;
  objects_.push_back({viewId, localId_, std::string(templatePath), position, rotation, group});
  sendMessage(msg::Instantiate{viewId, std::string(templatePath), position, rotation,
                               static_cast<std::uint8_t>(group)});
  return viewId;
}

// The object goes locally before the message is sent, and onObjectRemoved is not sent for own
// objects.
bool NetworkClient::destroyObject(int viewId) {
  if (!isMine(viewId)) return false;
  std::erase_if(objects_, [&](const NetObject& o) { return o.viewId == viewId; });
  observers_.erase(viewId);
  return sendMessage(msg::Destroy{viewId});
}

bool NetworkClient::isMine(int viewId) const {
  return inRoom_ && std::any_of(objects_.begin(), objects_.end(), [&](const NetObject& o) {
           return o.viewId == viewId && o.ownerId == localId_;
         });
}

void NetworkClient::setSendRate(int recordsPerSecond) {
  // The lower limit matters because sendStates() divides by this value.
  sendRate_ = std::clamp(recordsPerSecond, 1, 30);
}

// The client does not own the observer: it must stay alive until it is detached or its object or
// room is dropped. Null is ignored and does not detach the present one.
void NetworkClient::attachObserver(int viewId, StateObserver* observer) {
  if (observer) observers_[viewId] = observer;
}

void NetworkClient::detachObserver(int viewId) {
  observers_.erase(viewId);
  // Records still waiting for a full frame are discarded unsent.
  pendingRecords_.erase(viewId);
}

// Larger frames save packets but add delay: at 20 records a second, frames of 4 go out 5 times a
// second and their oldest record is 150 ms old.
void NetworkClient::setRecordsPerFrame(int records) {
  recordsPerFrame_ = std::clamp(records, 1, kMaxFrameRecords);
}

void NetworkClient::sendStates() {
  // Alone in the room nobody would receive them; a player who joins gets the next ones.
  if (players_.size() < 2) return;
  double now = monotonicSeconds();
  if (now < nextSendTime_) return;
  // With 10 records a second and a tick due at 5.00, a call at 5.03 sets the next to 5.10, while a
  // call at 5.25 gives up the grid and sets 5.35.
  double interval = 1.0 / sendRate_;
  // Ticks stay on a fixed grid, but a stall never causes a burst of catch-up records.
  nextSendTime_ = (now - nextSendTime_ > interval) ? now + interval : nextSendTime_ + interval;
  // Observers may detach themselves while writing.
  std::vector<std::pair<int, StateObserver*>> due(observers_.begin(), observers_.end());
  for (auto [viewId, observer] : due) {
    // An earlier observer in this loop may have destroyed this object or detached this observer,
    // so both are checked before the copied pointer is used.
    if (!isMine(viewId) || observers_.count(viewId) == 0) continue;
    StateWriter writer;
    if (!observer->writeState(writer)) continue;
    if (!writer.ok() || writer.count() == 0) {
      log::warning("network: state record of view " + std::to_string(viewId) +
                   " not sent (non-finite value or non-unit rotation)");
      continue;
    }
    std::vector<StateWriter>& pending = pendingRecords_[viewId];
    // A record of another shape cannot be written as changes from the ones before it.
    if (!pending.empty() && !pending.front().sameShape(writer)) sendFrame(viewId, pending);
    pending.push_back(std::move(writer));
    if (static_cast<int>(pending.size()) >= recordsPerFrame_) sendFrame(viewId, pending);
  }
}

void NetworkClient::sendFrame(int viewId, std::vector<StateWriter>& records) {
  std::vector<std::uint8_t> frame = encodeStateFrame(records);
  // The count is taken before the clear. Records are dropped even if encoding or sending fails,
  // since later ticks bring newer ones.
  const auto count = records.size();
  records.clear();
  if (!frame.empty() && sendMessage(msg::State{viewId, std::move(frame)}))
    stats_.statesSent += count;
}

// Null and repeated pointers are ignored, so a listener hears each event once. The client does not
// own it, so it must be removed before it is destroyed.
void NetworkClient::addListener(NetworkListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void NetworkClient::removeListener(NetworkListener* listener) { std::erase(listeners_, listener); }

ClientStats NetworkClient::stats() const {
  // stats_ holds the totals of finished hosts. Those of the live host are added to a copy, or
  // repeated calls would count them again.
  ClientStats s = stats_;
  if (host_) {
    s.bytesSent += host_->host->totalSentData;
    s.bytesReceived += host_->host->totalReceivedData;
    s.packetsSent += host_->host->totalSentPackets;
    s.packetsReceived += host_->host->totalReceivedPackets;
  }
  return s;
}

}  // namespace engine
