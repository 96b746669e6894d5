/*
 * Takes a player from connection request to shared room by reacting to the network client's
 * notifications, then turns departures and remote calls into calls on the session's controller.
 * onlineStart() resets the match and connects; the lobby and room list handlers lead to
 * CreateGame(), which joins or creates a room, and onJoinedRoom() spawns the car.
 * roomRequestPending_ is set by a join or create request and cleared by its answer or a
 * disconnect, so the list and timer handlers don't send a second request meanwhile. exiting_,
 * everConnected_ and two deadlines decide whether a lost connection or an idle lobby leads to
 * another try.
 */
#include "velmorine/online/online_match.hpp"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/transform.hpp"
#include "engine/net/network_client.hpp"
#include "engine/net/network_module.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/monotonic_clock.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/driving/session/online_positions_manager.hpp"
#include "velmorine/online/vehicle_script.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/online_race_controller.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {
namespace {

// Null before install() and after uninstall(), so callers of installed() have to allow for no
// match.
std::unique_ptr<OnlineMatch>& installedMatch() {
  // The match listens to the module's client, so the module is made first: statics go in the
  // reverse order, and the match leaves the client before the client is destroyed at exit.
  (void)engine::NetworkModule::instance();
  static std::unique_ptr<OnlineMatch> match;
  return match;
}

GameManager& game() { return GameManager::instance(); }

std::string sceneName() { return game().getCurrentLevel().scene; }

// Rounds to one decimal for status and log lines: 2.04 becomes "2.0".
std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

// Records of the own car a packet carries: the stream.records_per_packet setting, 1 to 4 (1: the
// least delay, for a fast link with room to spare).
int recordsPerPacketSetting() {
  constexpr int kDefault = engine::kDefaultRecordsPerFrame;
  const std::string text = engine::Settings::get("stream.records_per_packet", "");
  if (text.empty()) return kDefault;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "3x" parses as 3 but stops before the x. A number outside
  // the range is not clamped to it but replaced by the default, as is one too large for an int.
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
      value > engine::kMaxFrameRecords) {
    engine::log::warning("setting stream.records_per_packet must be a whole number 1.." +
                         std::to_string(engine::kMaxFrameRecords) + " (got \"" + text + "\"); " +
                         std::to_string(kDefault) + " used");
    return kDefault;
  }
  return value;
}

}  // namespace

// The client keeps a pointer to this object until the destructor removes it, so the client has to
// outlive the match.
OnlineMatch::OnlineMatch(engine::NetworkClient& client) : client_(client) {
  client_.addListener(this);
}

OnlineMatch::~OnlineMatch() { client_.removeListener(this); }

OnlineMatch& OnlineMatch::install(engine::NetworkClient& client) {
  // The earlier match goes first, so that it no longer reacts to the client's notifications beside
  // the new one.
  uninstall();
  installedMatch() = std::make_unique<OnlineMatch>(client);
  OnlineMatch* match = installedMatch().get();
  client.setAllowedRemoteCalls(onlineRemoteCalls());
  client.setAllowedTemplates(onlineCarTemplates());
  engine::ConnectRetry retry;
  retry.maxAttempts = 0;  // until the player leaves
  client.setConnectRetry(retry);
  // The setting is read here once; a later change takes effect at the next install().
  client.setRecordsPerFrame(recordsPerPacketSetting());
  game().onlineMatch = match;
  return *match;
}

OnlineMatch* OnlineMatch::installed() { return installedMatch().get(); }

void OnlineMatch::uninstall() {
  if (!installedMatch()) return;
  // The game's pointer is cleared before the match is destroyed, or it would dangle. A different
  // link put there since is left alone.
  if (game().onlineMatch == installedMatch().get()) game().onlineMatch = nullptr;
  installedMatch().reset();
}

void OnlineMatch::setStatus(std::string line) {
  // Without a race controller there is no one waiting on the line, and the text is dropped.
  if (game().session().controller) game().session().lastLog = std::move(line);
}

// Separates a race in progress from waiting before the start and from the time after the finish.
// The departure handlers use it to decide whether a lost player or connection settles a result.
bool OnlineMatch::raceRunning() {
  const GameManager& g = game();
  return g.gameType == GameManager::GameType::ONLINE && g.session().isGameStarted &&
         !g.session().isGameFinished;
}

int OnlineMatch::connectAttempts() const { return client_.connectAttempts(); }

std::string OnlineMatch::targetAddress() const {
  return serverAddress_.empty() ? engine::defaultServerAddress() : serverAddress_;
}

void OnlineMatch::remoteCall(std::string_view name) { client_.remoteCall(name); }

bool OnlineMatch::isMasterClient() const { return client_.isMasterClient(); }

// Clears what the previous match left before any request goes out. The car references are let go
// here without a destroy call, unlike in dropOwnCar(). searchAgainAt_ at 0 means that the first
// onServiced() in the lobby may search at once.
void OnlineMatch::onlineStart() {
  ownCar_.reset();
  copies_.clear();
  roomRequestPending_ = false;
  exiting_ = false;
  everConnected_ = false;
  searchAgainAt_ = 0;
  reconnectAt_ = 0;
  search_.clear();
  search_.setScene(sceneName());
  // Two players can draw the same number. onJoinedRoom() settles that inside a room, and
  // onCreateRoomFailed() when the room name built from the nickname is taken.
  client_.setNickname("Player" + std::to_string(engine::Random::range(1, 100)));
  client_.setScore(PlayerModel::instance().getTotalStars());
  // A retried race starts while the last match's connection is still closing (or still open):
  // connect once it has closed, or the new match would never connect.
  if (client_.state() != engine::ClientState::Disconnected) {
    connectWhenClosed_ = true;
    // A client already closing is left to finish; in another state it is told to close. The flag
    // is set first, so that it is in place when onDisconnected() runs and calls connect().
    if (client_.state() != engine::ClientState::Disconnecting) client_.disconnect();
  } else {
    connect();
  }
  NativeController::trackEvent("online_main_try_connect");
  setStatus("Connecting to server...");
}

void OnlineMatch::connect() {
  if (!client_.connect(kVersion, serverAddress_))
    engine::log::error("online: the connection to the room server could not be requested");
}

// A negative retryInSeconds means that no further attempt follows; otherwise it is the wait before
// the next one, shown to the player.
void OnlineMatch::onConnectFailed(const engine::ConnectFailure& failure) {
  const std::string again = failure.retryInSeconds >= 0
                                ? "trying again in " + seconds(failure.retryInSeconds) + " s"
                                : "giving up";
  engine::log::info("online: connection attempt " + std::to_string(failure.attempt) + " to " +
                    targetAddress() + " failed (" + failure.reason + "); " + again);
  engine::NetworkModule& net = engine::NetworkModule::instance();
  // A server is started here for a first connection alone: once one got through, a lost server is
  // not replaced by an empty one in this process. The address must also name this machine, and no
  // embedded server may be running yet.
  if (serveWhenNoneAnswers_ && !everConnected_ && !net.embeddedServerRunning() &&
      engine::loopbackServerConfig(targetAddress())) {
    if (net.startEmbeddedServer(targetAddress(), onlineRoomRules())) {
      engine::log::info("online: no room server answered at " + targetAddress() +
                        "; serving rooms in this process");
      setStatus("No server answered. Serving rooms on this computer...");
      // No connect() is needed: install() put no limit on the attempts, so the client's next retry
      // finds the server just started.
      return;
    }
    engine::log::warning("online: no room server answers at " + targetAddress() +
                         " and none could be started here");
  }
  if (failure.retryInSeconds >= 0)
    setStatus("Cannot reach the server (attempt " + std::to_string(failure.attempt) +
              "). Trying again in " + seconds(failure.retryInSeconds) + " s...");
  else
    setStatus("Cannot reach the server.");
}

void OnlineMatch::onConnectedToMaster() {
  // From here on a failed attempt starts no server in this process, and a connection lost before
  // the race is made again by onDisconnected().
  everConnected_ = true;
  engine::log::info("connected to master");
  client_.joinLobby();
  NativeController::trackEvent("online_main_connected");
  setStatus("Searching for a room...");
}

// Starts no search itself; the next room list or onServiced() does that through CreateGame().
void OnlineMatch::onJoinedLobby() {
  if (client_.inRoom()) return;  // watching the list from a room: not a new arrival in the lobby
  engine::log::info("joined lobby");
  NativeController::trackEvent("online_main_lobby_joined");
}

void OnlineMatch::onRoomListUpdate() {
  // A list that arrives while a join or create is unanswered is ignored, or a second request would
  // overtake the first.
  if (roomRequestPending_) return;
  if (client_.inLobby() && !client_.inRoom()) {
    CreateGame();
    return;
  }
  // Waiting alone in its own room: an older room with a player waiting alone is where both
  // players meet (that player stays, this one moves).
  if (client_.watchingLobby() && client_.players().size() == 1 && !game().session().isGameStarted) {
    // An empty answer means stay. The own room's name is passed along with the list, because the
    // list may hold that room too.
    const std::string older =
        search_.roomToMoveTo(client_.roomList(), client_.roomName(), engine::monotonicSeconds());
    if (!older.empty()) moveTo(older);
  }
}

// The car is dropped before its room is left, and onJoinedRoom() spawns another in the next one.
// The join is requested without waiting for the leave to be confirmed, and roomRequestPending_
// holds back further searches until the answer. joiningRoom_ keeps the name for
// onJoinRoomFailed().
void OnlineMatch::moveTo(const std::string& room) {
  engine::log::info("online: leaving room " + client_.roomName() + " for the older room " + room +
                    ", where a player waits alone");
  dropOwnCar();
  client_.leaveRoom();
  roomRequestPending_ = client_.joinRoom(room);
  joiningRoom_ = room;
  NativeController::trackEvent("online_main_room_try_join");
  setStatus("Opponent found! Starting game...");
}

void OnlineMatch::dropOwnCar() {
  if (engine::GameObject* car = ownCar_.get()) engine::GameObject::destroy(car);
  ownCar_.reset();
}

// Makes one attempt: a room that suits is joined, otherwise a new one is requested. Both requests
// store their immediate result in roomRequestPending_, so one that could not even be sent leaves
// it false and onServiced() tries again.
void OnlineMatch::CreateGame() {
  const auto& rooms = client_.roomList();
  engine::log::info("searching for a match");
  engine::log::info(std::to_string(rooms.size()) + " rooms");
  // Set before either request, so a failed attempt is not repeated on the next service call: a
  // search at 10.0 s lets onServiced() search again from 12.0 s.
  searchAgainAt_ = engine::monotonicSeconds() + kSearchAgainSeconds;
  // Read again at each search, so that rooms are matched against the level current now.
  search_.setScene(sceneName());
  const std::string room = search_.roomToJoin(rooms, engine::monotonicSeconds());
  if (!room.empty()) {
    roomRequestPending_ = client_.joinRoom(room);
    joiningRoom_ = room;
    NativeController::trackEvent("online_main_room_try_join");
    setStatus("Opponent found! Starting game...");
    return;
  }
  engine::log::info("try create room");
  NativeController::trackEvent("online_main_room_try_create");
  engine::RoomOptions options;
  options.maxPlayers = kRoomPlayers;
  // The nickname comes first in the room name: "Player7" asks for "Player7-" followed by the
  // scene. A changed nickname therefore gives a new room name, which onCreateRoomFailed() relies
  // on.
  roomRequestPending_ = client_.createRoom(client_.nickname() + "-" + search_.scene(), options);
  setStatus("No free rooms found. Creating new room...");
}

// Acts on the two deadlines, reconnectAt_ and searchAgainAt_, each time the client has been
// serviced.
void OnlineMatch::onServiced() {
  const double now = engine::monotonicSeconds();
  // Zero means that no reconnection is planned. The deadline is cleared before connect(), so one
  // loss leads to one request, and the conditions are checked again because the player may have
  // left during the wait.
  if (reconnectAt_ > 0 && now >= reconnectAt_ &&
      client_.state() == engine::ClientState::Disconnected) {
    reconnectAt_ = 0;
    if (!exiting_ && game().session().controller && !game().session().isGameStarted) {
      engine::log::info("online: connecting again to keep looking for an opponent");
      connect();
      setStatus("Connecting to server...");
    }
  }
  // A player in the lobby with nothing on its way keeps searching (a creation refused for a
  // reason other than the name, a room list that stopped changing).
  if (client_.inLobby() && !client_.inRoom() && !roomRequestPending_ && now >= searchAgainAt_ &&
      !exiting_)
    CreateGame();
}

void OnlineMatch::onJoinRoomFailed(std::uint16_t, const std::string&) {
  roomRequestPending_ = false;
  // Noted before CreateGame() runs, or the search that follows at once could pick the same room
  // again. After moveTo() the old room is already left, so this search also finds or creates its
  // replacement.
  search_.refused(joiningRoom_, engine::monotonicSeconds());
  engine::log::info("join room failed");
  NativeController::trackEvent("online_main_room_join_failed");
  CreateGame();
}

void OnlineMatch::onCreateRoomFailed(std::uint16_t code, const std::string&) {
  roomRequestPending_ = false;
  joiningRoom_.clear();
  engine::log::info("failed to create room");
  // A taken name is cured at once by a longer nickname: "Player7" becomes "Player7-2", and the
  // room name changes with it. After another refusal the player stays in the lobby until
  // onServiced() searches again.
  if (code != kRoomNameTaken) return;
  client_.setNickname(client_.nickname() + "-2");
  CreateGame();
}

void OnlineMatch::onCreatedRoom() {
  // The creator is alone in the room, so the count of 1 gives start slot 0.
  SetCustomProperties(client_.localPlayer().id, 0, static_cast<int>(client_.players().size()) - 1);
  setStatus("Room created! Waiting for an opponent...");
}

bool OnlineMatch::checkSameNameOnPlayersList(std::string_view name) const {
  for (const engine::NetPlayer& p : client_.otherPlayers())
    if (p.nickname == name) return true;
  return false;
}

// The two values are read back elsewhere in the match: "car" when onPlayerLeftRoom() renumbers the
// slots, "spawn" when reportStart() logs the start.
void OnlineMatch::SetCustomProperties(int playerId, int car, int position) {
  client_.setCustomProperties(playerId, {{"car", car}, {"spawn", position}});
}

void OnlineMatch::onJoinedRoom() {
  roomRequestPending_ = false;
  NativeController::trackEvent("online_main_room_joined");
  // The suffix is added until no other player has the name: with "Player7" and "Player7-2" both
  // present, a second "Player7" ends up as "Player7-2-2".
  std::string name = client_.nickname();
  while (checkSameNameOnPlayersList(name)) name += "-2";
  if (name != client_.nickname()) client_.setNickname(name);
  // The player count includes this player, so the first gets slot 0 and the second slot 1.
  SetCustomProperties(client_.localPlayer().id, 0, static_cast<int>(client_.players().size()) - 1);
  // Alone in the room: keep an eye on the room list for an older room with a player waiting.
  if (client_.players().size() == 1) client_.joinLobby();
  if (OnlineRaceController* c = game().session().controller)
    c->spawnOnlineCar();
  else
    engine::log::warning(
        "online: inside a room without a race scene controller; no car is spawned");
}

void OnlineMatch::onPlayerEnteredRoom(const engine::NetPlayer& player) {
  // The master alone hands out the newcomer's slot and starts the race from here; the other
  // program can be started by the "challengeStarted" remote call.
  if (!client_.isMasterClient()) return;
  SetCustomProperties(player.id, 0, static_cast<int>(client_.players().size()) - 1);
  if (OnlineRaceController* c = game().session().controller) {
    // challengeStarted() may find the race already started or leave it unstarted, so the start is
    // reported on the change from false to true. onRemoteCall() does the same.
    const bool wasStarted = game().session().isGameStarted;
    c->challengeStarted();
    if (!wasStarted && game().session().isGameStarted) reportStart();
  }
}

// A departure during a running race makes the player who stays the winner; before the start it
// sends that player back to watching the lobby.
void OnlineMatch::onPlayerLeftRoom(const engine::NetPlayer&) {
  if (client_.isMasterClient()) {
    const auto players = client_.players();
    // Slots are numbered again from 0 without gaps: a player left alone with slot 1 gets slot 0,
    // which frees slot 1 for the next opponent. The car choice is kept, or 0 if none was set.
    for (std::size_t i = 0; i < players.size(); ++i)
      SetCustomProperties(players[i].id, players[i].property("car", 0), static_cast<int>(i));
  }
  if (raceRunning()) {
    NativeController::trackEvent("online_game_other_disconnected");
    if (OnlineRaceController* c = game().session().controller) c->winGame();
  } else {
    NativeController::trackEvent("online_waiting_other_disconnected");
    // Alone again before the start: look for a room with a player waiting, as after joining.
    if (!game().session().isGameStarted && client_.players().size() == 1 &&
        !client_.watchingLobby())
      client_.joinLobby();
  }
}

void OnlineMatch::onDisconnected() {
  roomRequestPending_ = false;
  // A running race is lost with the connection; it is not resumed by reconnecting.
  if (raceRunning()) {
    NativeController::trackEvent("online_game_me_disconnected");
    if (OnlineRaceController* c = game().session().controller) c->looseGame();
  } else {
    NativeController::trackEvent("online_waiting_me_disconnected");
  }
  // This close was awaited by onlineStart(). Returning here keeps the reconnection below from
  // being planned on top of the new connect().
  if (connectWhenClosed_) {
    connectWhenClosed_ = false;
    connect();
    return;
  }
  // Lost while still waiting for an opponent: the server dropped this player's car with its
  // room; connect again and keep looking.
  if (!exiting_ && everConnected_ && !game().session().isGameStarted &&
      game().session().controller) {
    dropOwnCar();
    // The opponents' copies belong to views of the lost room, so they go as well; the next room
    // announces its own cars.
    for (auto& [view, copy] : copies_)
      if (engine::GameObject* o = copy.get()) engine::GameObject::destroy(o);
    copies_.clear();
    // onServiced() connects once the second has passed: a loss at 20.0 s is followed by a request
    // from 21.0 s on.
    reconnectAt_ = engine::monotonicSeconds() + 1.0;
    setStatus("Connection lost. Connecting again...");
  }
}

void OnlineMatch::exitingGame() {
  // Set before leaving and closing, so that the notifications these cause start neither a search
  // nor a reconnection. It stays set until the next onlineStart().
  exiting_ = true;
  reconnectAt_ = 0;
  if (client_.inRoom()) client_.leaveRoom();
  if (client_.state() != engine::ClientState::Disconnected) client_.disconnect();
}

// Passes on the three calls the match knows. Another name, or a call that arrives without a
// controller, has no effect.
void OnlineMatch::onRemoteCall(const engine::RemoteCallEvent& call) {
  OnlineRaceController* c = game().session().controller;
  if (!c) return;
  if (call.name == "challengeStarted") {
    const bool wasStarted = game().session().isGameStarted;
    c->challengeStarted();
    if (!wasStarted && game().session().isGameStarted) reportStart();
  } else if (call.name == "winGame") {
    c->winGame();
  } else if (call.name == "looseGame") {
    c->looseGame();
  }
}

// Creates the car in this scene first and announces it second, so a template that fails here is
// not sent to the opponent. Returns null in that case alone: a car refused by the room service is
// still returned, but its script is not bound to a view.
engine::GameObject* OnlineMatch::instantiateCar(std::string_view templatePath,
                                                engine::Vec3 position, engine::Quat rotation,
                                                int group) {
  engine::GameObject* car = engine::Resources::instantiate(templatePath, position, rotation);
  if (!car) {
    engine::log::error("online: the car template \"" + std::string(templatePath) +
                       "\" could not be created");
    return nullptr;
  }
  const int view = client_.instantiate(templatePath, position, rotation, group);
  if (view == 0)
    engine::log::error("online: the room service refused the car; the opponent will not see it");
  // A template may bring its own script; a second one is not added beside it.
  auto* script = car->getComponent<VehicleScript>();
  if (!script) script = &car->addComponent<VehicleScript>();
  // The last argument marks the car as this player's own; onObjectInstantiated() passes false for
  // the opponent's.
  if (view != 0 && !script->isDestroyed())
    script->attach(client_, view, client_.localPlayer().id, true);
  ownCar_ = car;
  ownCarStart_ = position;
  char line[160];
  // The slot in this line follows from the master role, while reportStart() logs the "spawn"
  // property.
  std::snprintf(line, sizeof line,
                "online: own car created at (%.2f, %.2f, %.2f) for start slot %d", position.x,
                position.y, position.z, client_.isMasterClient() ? 0 : 1);
  engine::log::info(line);
  return car;
}

// Builds the local copy of a car that another player created and records it by view id, so that
// onObjectRemoved() can find it.
void OnlineMatch::onObjectInstantiated(const engine::NetObject& object) {
  // A repeated notice for a copy still in the scene is ignored; if its object is gone, the copy is
  // made anew.
  if (copies_.contains(object.viewId) && copies_[object.viewId].get()) return;
  // One car per player: a peer asking for more is ignored.
  for (const auto& [view, copy] : copies_) {
    // View ids come in blocks of kViewIdsPerPlayer, so the division gives the owner: with blocks
    // of N, ids 2N to 3N-1 belong to player 2. Entries whose object is gone don't count as a car.
    if (view / engine::kViewIdsPerPlayer == object.ownerId && copy.get()) {
      engine::log::warning("online: player " + std::to_string(object.ownerId) +
                           " asked for a second car; ignored");
      return;
    }
  }
  engine::GameObject* copy =
      engine::Resources::instantiate(object.path, object.position, object.rotation);
  if (!copy) {
    engine::log::error("online: the opponent's car \"" + object.path + "\" could not be created");
    return;
  }
  auto* script = copy->getComponent<VehicleScript>();
  if (!script) script = &copy->addComponent<VehicleScript>();
  if (!script->isDestroyed()) script->attach(client_, object.viewId, object.ownerId, false);
  copies_[object.viewId] = copy;
}

void OnlineMatch::onObjectRemoved(int viewId) {
  auto it = copies_.find(viewId);
  // A view without an entry is normal: a second car that was ignored was not recorded.
  if (it == copies_.end()) return;
  if (engine::GameObject* copy = it->second.get()) engine::GameObject::destroy(copy);
  copies_.erase(it);
}

void OnlineMatch::reportStart() {
  engine::GameObject* car = ownCar_.get();
  if (!car) return;
  char line[160];
  const engine::Vec3 p = car->transform().position();
  // The distance is the straight line from the creation point: a car that moved 0.3 m in x and 0.4
  // m in z is logged as 0.500 m. Slot -1 means that the "spawn" property was not set.
  std::snprintf(
      line, sizeof line,
      "online: race started; own car waited %.3f m from its start slot (%.1f, %.1f, %.1f), slot %d",
      (p - ownCarStart_).length(), p.x, p.y, p.z, client_.localPlayer().property("spawn", -1));
  engine::log::info(line);
}

}  // namespace velmorine
