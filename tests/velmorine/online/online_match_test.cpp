// The match state machine against a real room server: status lines, events and log lines, room
// search and creation, the nickname clash, start slots, the race start and the results.
#include <gtest/gtest.h>

#include <regex>

#include "engine/net/network_module.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "online_fixture.hpp"
#include "velmorine/driving/players/human_player_script.hpp"

namespace velmorine {
namespace {

using testing::OnlineFixture;
using Events = std::vector<std::string>;
using namespace std::chrono_literals;

class OnlineMatchTest : public OnlineFixture {};

TEST_F(OnlineMatchTest, CreatorWaitsOnTheFirstSlotUntilTheSecondPlayerStartsTheRace) {
  engine::LogCapture log;
  net_test::RecordingClient& rival = opponent();
  startScene();
  pump([] { return false; }, 0ms);  // the first frame: the online start
  EXPECT_EQ(status(), "Connecting to server...");
  EXPECT_TRUE(std::regex_match(client_.nickname(), std::regex("Player([1-9]|[1-9][0-9])")))
      << client_.nickname();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }))
      << status();
  ASSERT_TRUE(pump([&] { return ownCar() != nullptr; }));

  EXPECT_EQ(onlineEvents(),
            (Events{"online_main_try_connect", "online_main_connected", "online_main_lobby_joined",
                    "online_main_room_try_create", "online_main_room_joined"}));
  for (const char* line : {"connected to master", "joined lobby", "searching for a match",
                           "0 rooms", "try create room"})
    EXPECT_TRUE(log.contains(line)) << line;
  // The room: nickname + "-" + scene, for two, listed for the others.
  ASSERT_TRUE(pump([&] { return !rival.client.roomList().empty(); }));
  EXPECT_EQ(rival.client.roomList()[0].name, client_.nickname() + "-mountains");
  EXPECT_EQ(rival.client.roomList()[0].maxPlayers, 2);
  EXPECT_EQ(localPlayer()->property("spawn", -1), 0);
  EXPECT_EQ(localPlayer()->property("car", -1), 0);
  EXPECT_EQ(localPlayer()->property("score", -1), 0);  // no stars yet

  // The car: networked, on the first start point raised 0.3, frozen while it waits.
  engine::GameObject* car = ownCar();
  EXPECT_NEAR(car->transform().position().x, -3, 1e-4f);
  EXPECT_NEAR(car->transform().position().y, 1.3f, 1e-4f);
  auto* body = car->getComponent<engine::Rigidbody>();
  ASSERT_TRUE(body && body->isKinematic());
  settle();
  EXPECT_FALSE(game().session().isGameStarted);
  EXPECT_NEAR(car->transform().position().y, 1.3f, 1e-4f);

  // The second player: slot 1 written by the master, the race starts here and there.
  ASSERT_TRUE(rival.client.joinRoom(client_.nickname() + "-mountains"));
  ASSERT_TRUE(pump([&] {
    return rival.has("call challengeStarted from " + std::to_string(client_.localPlayer().id));
  }));
  EXPECT_TRUE(game().session().isGameStarted);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(pump([&] { return rival.client.localPlayer().property("spawn", -1) == 1; }));
  EXPECT_EQ(rival.client.localPlayer().property("car", -1), 0);
  ASSERT_EQ(rival.instantiated.size(), 1u);  // the copy of this car on the other side
  EXPECT_EQ(rival.instantiated[0].path, "Vehicles/Saleen");
  EXPECT_NEAR(rival.instantiated[0].position.y, 1.3f, 1e-4f);
  // The peer's echo finds the race started.
  rival.client.remoteCall("challengeStarted");
  settle();
  EXPECT_EQ(sent("online_challenge_started"), 1);
  EXPECT_EQ(rival.count("call challengeStarted from " + std::to_string(client_.localPlayer().id)),
            1);
}

TEST_F(OnlineMatchTest, JoinerTakesTheRoomOfItsSceneGrowsAClashingNameAndRacesOnTheSecondSlot) {
  engine::Random::seed(5);
  const std::string nickname = "Player" + std::to_string(engine::Random::range(1, 100));
  engine::Random::seed(5);
  roomMaker("Other-desert", "Other");  // listed first, another scene
  net_test::RecordingClient& host = roomMaker("Host-mountains", nickname);
  startScene();
  ASSERT_TRUE(pump([&] { return ownCar() != nullptr; }));
  EXPECT_EQ(client_.roomName(), "Host-mountains");
  EXPECT_EQ(status(), "Opponent found! Starting game...");
  EXPECT_EQ(onlineEvents(),
            (Events{"online_main_try_connect", "online_main_connected", "online_main_lobby_joined",
                    "online_main_room_try_join", "online_main_room_joined"}));
  EXPECT_EQ(client_.nickname(), nickname + "-2");
  ASSERT_TRUE(pump([&] {
    return host.client.player(client_.localPlayer().id).has_value() &&
           host.client.player(client_.localPlayer().id)->property("spawn", -1) == 1;
  }));
  EXPECT_EQ(localPlayer()->property("car", -1), 0);

  engine::GameObject* car = ownCar();
  EXPECT_NEAR(car->transform().position().x, 3, 1e-4f);
  EXPECT_TRUE(car->getComponent<engine::Rigidbody>()->isKinematic());
  host.client.remoteCall("challengeStarted");
  ASSERT_TRUE(pump([&] { return game().session().isGameStarted; }));
  EXPECT_FALSE(car->getComponent<engine::Rigidbody>()->isKinematic());

  // The lap completed here: the rival is told once; its reply ends the exchange.
  controller_->winGame();
  const std::string fromGame = " from " + std::to_string(client_.localPlayer().id);
  ASSERT_TRUE(pump([&] { return host.has("call looseGame" + fromGame); }));
  host.client.remoteCall("winGame");
  settle();
  EXPECT_TRUE(game().session().isWin);
  EXPECT_EQ(host.count("call looseGame" + fromGame), 1);
  EXPECT_EQ(sent("online_game_won"), 1);
}

TEST_F(OnlineMatchTest, FullRoomsAreSkippedAndATakenNameGrowsTheNickname) {
  engine::LogCapture log;
  engine::Random::seed(9);
  const std::string nickname = "Player" + std::to_string(engine::Random::range(1, 100));
  engine::Random::seed(9);
  // Full rooms of this scene, and an unlisted one that holds the name this player will try.
  for (const char* room : {"Full1-mountains", "Full2-mountains"}) {
    roomMaker(room, "A");
    net_test::RecordingClient& second = opponent("B");
    ASSERT_TRUE(second.client.joinRoom(room));
    ASSERT_TRUE(pump([&] { return second.has("joined"); }));
  }
  roomMaker(nickname + "-mountains", "Hidden", false);

  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }))
      << status();
  EXPECT_EQ(client_.roomName(), nickname + "-2-mountains");
  EXPECT_EQ(client_.nickname(), nickname + "-2");
  // No join was tried: the list said the rooms were full.
  EXPECT_EQ(sent("online_main_room_try_join"), 0);
  EXPECT_EQ(sent("online_main_room_try_create"), 2);
  EXPECT_TRUE(log.contains("failed to create room"));
}

TEST_F(OnlineMatchTest, APlayerWaitingAloneMovesToAnOlderRoomWhereAnotherWaitsAlone) {
  engine::LogCapture log;
  // An older room, full when this player searches, so it makes a room of its own.
  net_test::RecordingClient& older = roomMaker("Older-mountains", "Older");
  net_test::RecordingClient& visitor = opponent("Visitor");
  ASSERT_TRUE(visitor.client.joinRoom("Older-mountains"));
  ASSERT_TRUE(pump([&] { return visitor.has("joined"); }));
  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }));
  ASSERT_TRUE(pump([&] { return ownCar() != nullptr; }));
  const std::string own = client_.roomName();
  EXPECT_NEAR(ownCar()->transform().position().x, -3, 1e-4f);
  const engine::Ref<engine::GameObject> firstCar = ownCar();

  // The visitor goes: now two players wait alone, and the newer room's player (this one) moves.
  visitor.client.leaveRoom();
  ASSERT_TRUE(pump([&] { return client_.roomName() == "Older-mountains" && ownCar() != nullptr; }))
      << client_.roomName();
  EXPECT_TRUE(
      pump([&] { return older.has("entered " + std::to_string(client_.localPlayer().id)); }));
  EXPECT_TRUE(log.contains("leaving room " + own + " for the older room Older-mountains"));
  EXPECT_EQ(status(), "Opponent found! Starting game...");
  // One car of this player, on the joiner's slot; its first car went with its room.
  EXPECT_NEAR(ownCar()->transform().position().x, 3, 1e-4f);
  EXPECT_TRUE(pump([&] { return older.instantiated.size() == 1; }));
  EXPECT_EQ(firstCar.get(), nullptr);
  // The master starts the race as usual.
  older.client.remoteCall("challengeStarted");
  EXPECT_TRUE(pump([&] { return game().session().isGameStarted; }));
}

TEST_F(OnlineMatchTest, ConnectionFailuresShowOnTheStatusLineUntilTheServerAnswers) {
  engine::LogCapture log;
  const std::uint16_t port = server_.port();
  server_.stop();
  startScene();
  ASSERT_TRUE(
      pump([&] { return status().starts_with("Cannot reach the server (attempt 1)"); }, 8000ms))
      << status();
  EXPECT_TRUE(log.contains("online: connection attempt 1 to " + address_ + " failed"));
  EXPECT_EQ(sent("online_main_connected"), 0);
  // The server comes up: the next attempt finds it and the match goes on.
  engine::ServerConfig config = net_test::testServerConfig();
  config.rooms = onlineRoomRules();
  config.port = port;
  ASSERT_TRUE(server_.start(config));
  EXPECT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }, 15000ms))
      << status();
}

TEST_F(OnlineMatchTest, WithNoServerAtThisMachinesAddressTheGameServesRoomsItself) {
  engine::LogCapture log;
  server_.stop();
  match_->setServeWhenNoneAnswers(true);
  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }, 15000ms))
      << status();
  EXPECT_TRUE(log.contains("online: no room server answered at " + address_ +
                           "; serving rooms in this process"));
  EXPECT_TRUE(engine::NetworkModule::instance().embeddedServerRunning());
  // Another player of this machine finds the room there.
  net_test::RecordingClient& rival = opponent();
  EXPECT_TRUE(pump([&] { return rival.client.roomList().size() == 1; }));
  opponents_.clear();
  OnlineMatch::uninstall();
  client_.disconnect();
  pump([&] { return client_.state() == engine::ClientState::Disconnected; });
  engine::NetworkModule::instance().stopEmbeddedServer();
}

TEST_F(OnlineMatchTest, OpponentGoneDuringTheRaceLeavesTheWinToTheOneWhoStayed) {
  net_test::RecordingClient& rival = opponent();
  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }));
  ASSERT_TRUE(rival.client.joinRoom(client_.roomName()));
  ASSERT_TRUE(pump([&] { return game().session().isGameStarted; }));
  rival.client.leaveRoom();
  ASSERT_TRUE(pump([&] { return game().session().isGameFinished; }));
  EXPECT_TRUE(game().session().isWin);
  EXPECT_EQ(sent("online_game_other_disconnected"), 1);
  EXPECT_EQ(sent("online_game_won"), 1);
  EXPECT_EQ(sent("online_waiting_other_disconnected"), 0);
  // The master renumbered the slots: alone now, at 0.
  EXPECT_EQ(localPlayer()->property("spawn", -1), 0);
}

TEST_F(OnlineMatchTest, OpponentGoneBeforeTheStartOnlyTellsTheEvent) {
  // The room's maker (the master, who would start the race) vanishes while this player waits.
  net_test::RecordingClient& host = roomMaker("Host-mountains", "Host");
  startScene();
  ASSERT_TRUE(pump([&] { return ownCar() != nullptr && client_.inRoom(); }));
  host.client.disconnect();
  ASSERT_TRUE(pump([&] { return sent("online_waiting_other_disconnected") == 1; }));
  settle();
  EXPECT_FALSE(game().session().isGameStarted);
  EXPECT_FALSE(game().session().isGameFinished);
  EXPECT_EQ(sent("online_game_other_disconnected"), 0);
  EXPECT_TRUE(ownCar()->getComponent<engine::Rigidbody>()->isKinematic());
  // Now master of its room, alone, at slot 0.
  EXPECT_TRUE(client_.isMasterClient());
  EXPECT_EQ(localPlayer()->property("spawn", -1), 0);
}

TEST_F(OnlineMatchTest, LosingTheServiceDuringTheRaceLoses) {
  net_test::RecordingClient& rival = opponent();
  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }));
  ASSERT_TRUE(rival.client.joinRoom(client_.roomName()));
  ASSERT_TRUE(pump([&] { return game().session().isGameStarted; }));
  server_.stop();  // the service is gone
  ASSERT_TRUE(pump([&] { return game().session().isGameFinished; }));
  EXPECT_FALSE(game().session().isWin);
  EXPECT_EQ(sent("online_game_me_disconnected"), 1);
  EXPECT_EQ(sent("online_game_won"), 0);
}

TEST_F(OnlineMatchTest, ExitingGameWhileWaitingLeavesTheRoomAndDisconnects) {
  net_test::RecordingClient& watcher = opponent("Watcher");
  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }));
  ASSERT_TRUE(pump([&] { return watcher.client.roomList().size() == 1; }));
  GamePlayController::exitingGame();
  ASSERT_TRUE(pump([&] { return client_.state() == engine::ClientState::Disconnected; }));
  EXPECT_TRUE(pump([&] { return watcher.client.roomList().empty(); }));
  EXPECT_EQ(sent("online_waiting_me_disconnected"), 1);
  EXPECT_FALSE(game().session().isGameFinished);
  // Again, with nothing left to leave: nothing happens.
  GamePlayController::exitingGame();
  EXPECT_EQ(client_.state(), engine::ClientState::Disconnected);
}

TEST_F(OnlineMatchTest, ARetriedRaceConnectsOnceTheLastConnectionHasClosed) {
  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }));
  // The retry button: leave, and the new scene's controller starts at once.
  GamePlayController::exitingGame();
  ASSERT_EQ(client_.state(), engine::ClientState::Disconnecting);
  {
    engine::LogCapture quiet;  // the retried scene: an empty one, built below
    engine::Engine::instance().loadSceneNow("retry");
  }
  engine::Analytics::clearCaptured();
  startScene();
  ASSERT_TRUE(pump([&] { return status() == "Room created! Waiting for an opponent..."; }))
      << status();
  EXPECT_EQ(sent("online_main_try_connect"), 1);
  EXPECT_EQ(sent("online_main_room_joined"), 1);
  EXPECT_NE(ownCar(), nullptr);
}

}  // namespace
}  // namespace velmorine
