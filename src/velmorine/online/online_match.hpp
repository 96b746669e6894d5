#pragma once
// The online match of the race scene's controller: connection, lobby, the search for a room of
// the same race scene (or a new room for two), the start slots, the start of the race on both
// phones and the result when a player wins, loses or goes away. It listens to the room service's
// notifications and acts on the race session's controller (RaceSession::controller); install()
// makes it the game's online match (GameManager::onlineMatch), which the race scene drives; the
// status line for the waiting popup goes to the session's `lastLog`.
//
// The cars: this player's car is created over the network at its start slot (the opponent's
// program creates its copy from the same template), and both carry a VehicleScript bound to the
// car's network view.
//
// Coping with the network: the connection is retried with a growing delay, each failure shown on
// the status line and logged; with serveWhenNoneAnswers (the game on one computer) a failed
// attempt to reach this machine starts a room server here. A player waiting in the lobby keeps
// searching, and one waiting alone in its room keeps watching the room list and moves to an
// older lone room of its scene (RoomSearch), so two waiting players always meet.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/ref.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"
#include "engine/net/network_listener.hpp"
#include "velmorine/online/online_rules.hpp"
#include "velmorine/online/room_search.hpp"
#include "velmorine/race/online_match_link.hpp"

namespace engine {
class GameObject;
class NetworkClient;
}  // namespace engine

namespace velmorine {

class OnlineMatch : public engine::NetworkListener, public OnlineMatchLink {
 public:
  static constexpr std::string_view kVersion = kOnlineVersion;
  static constexpr std::uint16_t kRoomNameTaken = 32766;
  static constexpr int kRoomPlayers = 2;
  // A player in the lobby without a room on its way searches again this often.
  static constexpr double kSearchAgainSeconds = 2;

  explicit OnlineMatch(engine::NetworkClient& client);
  ~OnlineMatch() override;
  OnlineMatch(const OnlineMatch&) = delete;
  OnlineMatch& operator=(const OnlineMatch&) = delete;

  // The match of the game: listens to `client` and becomes GameManager::onlineMatch. Replaces
  // an earlier installation.
  static OnlineMatch& install(engine::NetworkClient& client);
  static OnlineMatch* installed();
  // Stops being the game's match and stops listening.
  static void uninstall();

  // The server to connect to ("host:port"); empty: the configured default.
  void setServerAddress(std::string address) { serverAddress_ = std::move(address); }
  // When no server answers at an address of this machine, serve rooms in this process.
  void setServeWhenNoneAnswers(bool serve) { serveWhenNoneAnswers_ = serve; }
  // Connection attempts of the current match so far, and whether one ever got through.
  int connectAttempts() const;
  bool everConnected() const { return everConnected_; }

  // The online start: nickname "Player" + 1..99, score = total stars, connect with kVersion.
  void onlineStart() override;
  void remoteCall(std::string_view name) override;
  bool isMasterClient() const override;
  // Searches the room list: joins the first open room named for this race scene with a free seat
  // (not one that refused this player lately), else creates one.
  void CreateGame();
  // True when another player in the room has exactly that nickname.
  bool checkSameNameOnPlayersList(std::string_view name) const;
  // Writes "spawn" = position and "car" = car on that player.
  void SetCustomProperties(int playerId, int car, int position);
  // Leaves the room, then disconnects.
  void exitingGame() override;

  // Networked creation of this player's car; the car gets its VehicleScript.
  engine::GameObject* instantiateCar(std::string_view templatePath, engine::Vec3 position,
                                     engine::Quat rotation, int group) override;

  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onRoomListUpdate() override;
  void onCreatedRoom() override;
  void onCreateRoomFailed(std::uint16_t code, const std::string& message) override;
  void onJoinedRoom() override;
  void onJoinRoomFailed(std::uint16_t code, const std::string& message) override;
  void onPlayerEnteredRoom(const engine::NetPlayer& player) override;
  void onPlayerLeftRoom(const engine::NetPlayer& player) override;
  void onConnectFailed(const engine::ConnectFailure& failure) override;
  void onDisconnected() override;
  void onServiced() override;
  void onRemoteCall(const engine::RemoteCallEvent& call) override;
  void onObjectInstantiated(const engine::NetObject& object) override;
  void onObjectRemoved(int viewId) override;

  engine::NetworkClient& client() { return client_; }
  const engine::NetworkClient& client() const { return client_; }

 private:
  void connect();
  void setStatus(std::string line);
  // Leaves the room this player waits in alone for `room`, an older one with a player waiting.
  void moveTo(const std::string& room);
  // This player's car leaves the scene (its room is left; a new one is spawned in the next).
  void dropOwnCar();
  std::string targetAddress() const;
  // Logs how far this player's car moved while it waited frozen on its start slot.
  void reportStart();
  static bool raceRunning();

  engine::NetworkClient& client_;
  std::string serverAddress_;
  bool serveWhenNoneAnswers_ = false;
  bool roomRequestPending_ = false;  // a join or create is on its way
  bool connectWhenClosed_ = false;   // a new match began while the last connection was closing
  bool exiting_ = false;             // the player left the match (exitingGame)
  bool everConnected_ = false;
  double searchAgainAt_ = 0;  // in the lobby with nothing on its way: search again then
  double reconnectAt_ = 0;    // the connection was lost while waiting: connect again then
  RoomSearch search_;
  std::string joiningRoom_;
  engine::Ref<engine::GameObject> ownCar_;
  engine::Vec3 ownCarStart_;
  std::map<int, engine::Ref<engine::GameObject>> copies_;  // by view id
};

}  // namespace velmorine
