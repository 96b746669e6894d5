#pragma once
// The online match of the race scene's controller: connection, lobby, the search for a room of
// the same race scene (or a new room for two), the start slots, the start of the race on both
// phones and the result when a player wins, loses or goes away. It listens to the room service's
// notifications and acts on GamePlayController::instance, whose seams it fills in
// (install()); the status line for the waiting popup goes to the controller's `lastLog`.
//
// The cars: this player's car is created over the network at its start slot (the opponent's
// program creates its copy from the same template), and both carry a VehicleScript bound to the
// car's network view.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/ref.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"
#include "engine/net/network_listener.hpp"

namespace engine {
class GameObject;
class NetworkClient;
}  // namespace engine

namespace velmorine {

class GamePlayController;

class OnlineMatch : public engine::NetworkListener {
 public:
  static constexpr std::string_view kVersion = "v1.2";
  static constexpr std::uint16_t kRoomNameTaken = 32766;
  static constexpr int kRoomPlayers = 2;

  explicit OnlineMatch(engine::NetworkClient& client);
  ~OnlineMatch() override;
  OnlineMatch(const OnlineMatch&) = delete;
  OnlineMatch& operator=(const OnlineMatch&) = delete;

  // The match of the game: listens to `client` and installs the controller's seams (online
  // start, remote calls, networked creation, the master-client flag, exitingGame). Replaces an
  // earlier installation.
  static OnlineMatch& install(engine::NetworkClient& client);
  static OnlineMatch* installed();
  // Removes the seams and stops listening.
  static void uninstall();

  // The server to connect to ("host:port"); empty: the configured default.
  void setServerAddress(std::string address) { serverAddress_ = std::move(address); }

  // The online start: nickname "Player" + 1..99, score = total stars, connect with kVersion.
  void onlineStart(GamePlayController& controller);
  // Searches the room list: joins the first open room named for this race scene (not one that
  // refused this player since the list last changed), else creates one.
  void CreateGame();
  // True when another player in the room has exactly that nickname.
  bool checkSameNameOnPlayersList(std::string_view name) const;
  // Writes "spawn" = position and "car" = car on that player.
  void SetCustomProperties(int playerId, int car, int position);
  // Leaves the room, then disconnects.
  void exitingGame();

  // Networked creation of this player's car; the car gets its VehicleScript.
  engine::GameObject* instantiateCar(std::string_view templatePath, engine::Vec3 position,
                                     engine::Quat rotation, int group);

  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onRoomListUpdate() override;
  void onCreatedRoom() override;
  void onCreateRoomFailed(std::uint16_t code, const std::string& message) override;
  void onJoinedRoom() override;
  void onJoinRoomFailed(std::uint16_t code, const std::string& message) override;
  void onPlayerEnteredRoom(const engine::NetPlayer& player) override;
  void onPlayerLeftRoom(const engine::NetPlayer& player) override;
  void onDisconnected() override;
  void onRemoteCall(const engine::RemoteCallEvent& call) override;
  void onObjectInstantiated(const engine::NetObject& object) override;
  void onObjectRemoved(int viewId) override;

  engine::NetworkClient& client() { return client_; }

 private:
  void connect();
  void setStatus(std::string line);
  // Logs how far this player's car moved while it waited frozen on its start slot.
  void reportStart();
  static bool raceRunning();

  engine::NetworkClient& client_;
  std::string serverAddress_;
  bool roomRequestPending_ = false;  // a join or create is on its way
  bool connectWhenClosed_ = false;   // a new match began while the last connection was closing
  // Rooms that refused this player since the last room list; skipped so a full room at the
  // head of the list cannot keep the search joining it forever.
  std::set<std::string> refusedRooms_;
  std::string joiningRoom_;
  engine::Ref<engine::GameObject> ownCar_;
  engine::Vec3 ownCarStart_;
  std::map<int, engine::Ref<engine::GameObject>> copies_;  // by view id
};

}  // namespace velmorine
