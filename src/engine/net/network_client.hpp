#pragma once
// The game's side of the room service. Every operation is asynchronous: it sends a request and
// returns at once (false when it is refused locally, with a log line); results arrive as
// NetworkListener notifications when the game calls service(), once per frame, on the main
// thread. service() also sends the state records of this player's objects at the send rate.
//
// Local rules mirror the server's: a client streams only its own objects, sets only its own
// properties (the master client also the other players'), sends and dispatches only the allowed
// remote-call names (and received calls only on the room's view or a view their sender owns),
// creates copies only of the allowed templates, and drops received records that fail validation
// or arrive too fast. The game names what is allowed; by default nothing is.
//
// Connecting: each attempt has a deadline for the server's welcome; a failed attempt is reported
// (onConnectFailed) and, under the retry policy, followed by another after a growing delay.
//
// Servers sharing one lobby: joining a room held by another server is answered with a redirect.
// The client then moves there by itself, with the same version, and joins the room; the listeners
// see the join succeed or fail as on one server (no second onConnectedToMaster). A redirect is
// followed only in answer to this client's own join, for that room, and once per join.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/network_listener.hpp"
#include "engine/net/network_types.hpp"
#include "engine/net/rate_limiter.hpp"
#include "engine/net/state_record.hpp"

namespace engine {

constexpr int kDefaultRecordsPerFrame = 3;

struct ClientStats {
  std::uint64_t droppedRemoteCalls = 0;  // names outside the allowed set, or a foreign view
  std::uint64_t refusedObjects = 0;      // templates outside the allowed set
  std::uint64_t rejectedStates = 0;      // unknown object, own object or invalid record
  std::uint64_t rateLimited = 0;         // received records and calls over the per-peer limit
  std::uint64_t invalidMessages = 0;
  std::uint64_t statesSent = 0;
  std::uint64_t statesReceived = 0;
  std::uint64_t bytesSent = 0, bytesReceived = 0;  // ENet's counts, its headers included
  std::uint64_t packetsSent = 0, packetsReceived = 0;
};

enum class ClientState { Disconnected, Connecting, Connected, Disconnecting };

class NetworkClient {
 public:
  NetworkClient();
  ~NetworkClient();
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  // Connects to `address` ("host:port"; empty: defaultServerAddress()) and introduces itself
  // with `version`; only clients of the same version meet. Ends in onConnectedToMaster, or in
  // onDisconnected once the last attempt failed (each failure reported by onConnectFailed).
  bool connect(std::string_view version, std::string_view address = {});
  void setConnectRetry(const ConnectRetry& retry) { retry_ = retry; }
  const ConnectRetry& connectRetry() const { return retry_; }
  // The local IPv4 address to send from (empty: the system's choice); for machines with several
  // addresses, and tests that play several machines on the loopback block. Applies from the next
  // connect().
  void setLocalAddress(std::string ip) { localAddress_ = std::move(ip); }
  // Attempts made by the last connect() so far.
  int connectAttempts() const { return attempt_; }
  // The server connected to (after a redirect, the room's server).
  const std::string& serverAddress() const { return address_; }
  // Leaves gracefully; onDisconnected follows.
  void disconnect();
  void service();
  // The socket the server's datagrams arrive on (-1 while there is none; a new one after a
  // reconnect or a redirect), for a loop that sleeps until traffic arrives instead of polling.
  int socketDescriptor() const;

  ClientState state() const { return state_; }
  bool isConnected() const { return state_ == ClientState::Connected && welcomed_; }
  const std::string& version() const { return version_; }

  // Joins the lobby's room list. Inside a room it keeps the room and only receives the list
  // (onRoomListUpdate) until it enters another room.
  bool joinLobby();
  bool inLobby() const { return inLobby_; }
  bool watchingLobby() const { return inRoom_ && watching_; }
  const std::vector<RoomInfo>& roomList() const { return roomList_; }

  bool createRoom(std::string_view name, const RoomOptions& options = {});
  bool joinRoom(std::string_view name);
  bool leaveRoom();
  bool inRoom() const { return inRoom_; }
  const std::string& roomName() const { return roomName_; }
  int roomMaxPlayers() const { return roomMaxPlayers_; }

  void setNickname(std::string_view nickname);
  const std::string& nickname() const { return nickname_; }
  // The score is the integer custom property "score".
  bool setScore(std::int32_t score);
  // Sets integer custom properties on a player of the room (the local player, also before
  // joining: they are sent on entering a room). Others' only as the master client.
  bool setCustomProperties(int playerId, const PropertyList& properties);

  // The local player (id 0 outside a room).
  NetPlayer localPlayer() const;
  // Everyone in the room, in join order; otherPlayers() without the local player.
  std::vector<NetPlayer> players() const;
  std::vector<NetPlayer> otherPlayers() const;
  std::optional<NetPlayer> player(int id) const;
  bool isMasterClient() const;
  int masterClientId() const { return masterId_; }

  // Calls `name` on the other players of the room. `viewId` names the view the call travels
  // through (0: the scene's own view, the same on every player's side); it is passed along.
  bool remoteCall(std::string_view name, int viewId = 0);
  // The only names sent and dispatched (the game's own; none by default).
  void setAllowedRemoteCalls(std::vector<std::string> names) { allowedCalls_ = std::move(names); }
  // The only template paths created here for other players' objects (none by default).
  void setAllowedTemplates(std::vector<std::string> paths) { allowedTemplates_ = std::move(paths); }

  // Creates an object on the other players' side, now and for players who join later, until
  // this player leaves or destroys it. Returns its view id, or 0 when refused.
  int instantiate(std::string_view templatePath, Vec3 position, Quat rotation, int group = 0);
  bool destroyObject(int viewId);
  const std::vector<NetObject>& objects() const { return objects_; }
  bool isMine(int viewId) const;

  // State records a second for each own object (1..30, default 25).
  void setSendRate(int recordsPerSecond);
  int sendRate() const { return sendRate_; }
  // Records of an object sent together in one message (1..kMaxFrameRecords, default 3): every
  // packet costs about 40 bytes of headers, which at 25 packets a second alone would be most of
  // the traffic budget of 1.2 kB/s. The newest record of each packet is fresh; the copy hears
  // from the owner sendRate() / recordsPerFrame() times a second.
  void setRecordsPerFrame(int records);
  int recordsPerFrame() const { return recordsPerFrame_; }
  // The observer writes the object's records (own objects) or reads them (others').
  void attachObserver(int viewId, StateObserver* observer);
  void detachObserver(int viewId);

  void addListener(NetworkListener* listener);
  void removeListener(NetworkListener* listener);

  ClientStats stats() const;

 private:
  struct Host;
  void serviceOnce();
  bool startAttempt();
  void attemptFailed(std::string reason);
  void handle(const Message& m);
  void finishDisconnect();
  void followRedirect(const msg::Redirect& r);
  void failJoin(std::string message);
  void clearRoom();
  void sendStates();
  // Sends the pending records of `viewId` as one frame and clears them.
  void sendFrame(int viewId, std::vector<StateWriter>& records);
  bool sendMessage(const Message& m);
  template <class F>
  void notify(F&& f);
  NetPlayer* findPlayer(int id);
  NetPlayer toPlayer(const PlayerRecord& r) const;

  std::unique_ptr<Host> host_;
  ClientState state_ = ClientState::Disconnected;
  bool welcomed_ = false;
  double disconnectDeadline_ = 0;
  ConnectRetry retry_;
  std::string localAddress_;
  std::string address_;
  int attempt_ = 0;
  double attemptDeadline_ = 0;
  double nextAttemptAt_ = 0;   // > 0: waiting to try again
  std::string refusal_;        // what the server said when it refused this attempt
  bool fatalRefusal_ = false;  // trying again cannot help (another protocol, a bad version)
  std::string version_;
  std::string nickname_;
  PropertyList localProperties_;

  bool inLobby_ = false;
  bool watching_ = false;
  std::vector<RoomInfo> roomList_;
  bool pendingRoomRequest_ = false;
  std::string joiningRoom_;      // the room of the join on its way
  bool redirected_ = false;      // that join was sent on to the room's server
  bool movingToRoom_ = false;    // connecting there: join it once welcomed
  bool lobbyAfterMove_ = false;  // it watched the room list before the move
  bool inRoom_ = false;
  std::string roomName_;
  int roomMaxPlayers_ = 0;
  int localId_ = 0;
  int masterId_ = 0;
  std::vector<NetPlayer> players_;
  std::vector<NetObject> objects_;
  int nextViewSerial_ = 1;

  std::vector<std::string> allowedCalls_;
  std::vector<std::string> allowedTemplates_;
  std::map<int, StateObserver*> observers_;
  std::vector<NetworkListener*> listeners_;
  int sendRate_ = 25;
  int recordsPerFrame_ = kDefaultRecordsPerFrame;
  std::map<int, std::vector<StateWriter>> pendingRecords_;  // by own view, oldest first
  double nextSendTime_ = 0;
  TokenBucket outgoingCalls_{10, 20};
  std::map<int, TokenBucket> incomingCalls_;   // by sender
  std::map<int, TokenBucket> incomingStates_;  // by view
  ClientStats stats_;
};

}  // namespace engine
