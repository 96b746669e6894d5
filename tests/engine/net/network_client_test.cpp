// Matchmaking and room flows through real clients and a real server on loopback.
#include "engine/net/network_client.hpp"
#include "engine/net/network_module.hpp"

#include <gtest/gtest.h>

#include "engine/platform/log.hpp"
#include "net_fixture.hpp"

using namespace engine;
using net_test::NetFixture;
using net_test::RecordingClient;

// The fixture's default version is v1.2, so a and c share it while the second client stands apart
// with v1.3.
TEST_F(NetFixture, OnlyClientsOfTheSameVersionMeet) {
  RecordingClient& a = creator("shared-Desert");
  RecordingClient& other = inLobby("v1.3");
  // An empty list here is an answer, not a list still on its way: inLobby has already waited for
  // the first one.
  EXPECT_TRUE(other.client.roomList().empty());
  // The same name is free in another version.
  ASSERT_TRUE(other.client.createRoom("shared-Desert", {2, true, true}));
  ASSERT_TRUE(pump([&] { return other.has("joined"); }));
  EXPECT_TRUE(other.has("created"));

  RecordingClient& c = inLobby("v1.2");
  ASSERT_EQ(c.client.roomList().size(), 1u);
  EXPECT_TRUE(listed(c, "shared-Desert", 1));
  ASSERT_TRUE(c.client.joinRoom("shared-Desert"));
  // Player ids start at 1 in each room, so the joiner is 2. The same line would show up at the
  // v1.3 client if the two rooms of equal name were mixed up.
  ASSERT_TRUE(pump([&] { return c.has("joined") && a.has("entered 2"); }));
  EXPECT_FALSE(other.has("entered 2"));
  EXPECT_EQ(c.client.players().size(), 2u);
}

TEST_F(NetFixture, LobbyMembersGetTheRoomListWheneverItChanges) {
  RecordingClient& watcher = inLobby();
  RecordingClient& a = creator("r1-City");
  ASSERT_TRUE(pump([&] { return listed(watcher, "r1-City", 1); }));
  EXPECT_TRUE(watcher.client.roomList()[0].open);
  EXPECT_EQ(watcher.client.roomList()[0].maxPlayers, 2);

  RecordingClient& hidden = inLobby();
  // The third option is visibility: this room is open but must not be listed.
  ASSERT_TRUE(hidden.client.createRoom("hidden-City", {2, true, false}));
  RecordingClient& b = joiner("r1-City");
  // Waiting for the count of two makes sure the watcher holds a list from after b's join before
  // the hidden room is looked for.
  ASSERT_TRUE(pump([&] { return listed(watcher, "r1-City", 2); }));
  EXPECT_FALSE(listed(watcher, "hidden-City"));

  a.client.leaveRoom();
  b.client.leaveRoom();
  // With both seats given up the room is empty, and it must vanish from the list rather than stay
  // with no players.
  ASSERT_TRUE(pump([&] { return !listed(watcher, "r1-City"); }));
  // Players inside a room get no lists.
  int before = a.count("roomList");
  settle();
  EXPECT_EQ(a.count("roomList"), before);
}

TEST_F(NetFixture, JoinAndCreateFailuresCarryTheirCodes) {
  // The default options allow two players, so the creator and one joiner fill this room. The
  // closed one has a free seat but is not open, which must give a different code.
  creator("full-Desert");
  joiner("full-Desert");
  creator("closed-Desert", {2, false, true});
  RecordingClient& late = inLobby();

  struct Case {
    const char* room;
    const char* expected;
    bool create;
  };
  // Each case needs its own expected line, because has() searches all events since the client was
  // made: a repeated line would pass at once on the earlier failure. The same client runs all the
  // cases, so a failure must also leave it able to ask again.
  const Case cases[] = {
      {"full-Desert", "joinFailed 32765", false},
      {"closed-Desert", "joinFailed 32764", false},
      {"nowhere-Desert", "joinFailed 32758", false},
      {"full-Desert", "createFailed 32766", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.create ? late.client.createRoom(c.room, {2, true, true})
                         : late.client.joinRoom(c.room));
    EXPECT_TRUE(pump([&] { return late.has(c.expected); })) << c.room << " " << c.expected;
  }
  // Still in the lobby, and free to make a room of its own.
  EXPECT_TRUE(late.client.inLobby());
  EXPECT_FALSE(late.client.inRoom());
  ASSERT_TRUE(late.client.createRoom("late-Desert", {2, true, true}));
  EXPECT_TRUE(pump([&] { return late.has("created") && late.has("joined"); }));
}

// Ids follow the order of joining: a is 1, b is 2 and c is 3. Mastership goes from 1 to 2 and then
// to 3 as each master leaves.
TEST_F(NetFixture, MasterPassesToTheNextPlayerWhenTheMasterLeaves) {
  RecordingClient& a = creator("m-City", {3, true, true});
  RecordingClient& b = joiner("m-City");
  RecordingClient& c = joiner("m-City");
  // b and c are made one after the other, so b also sees c enter; c itself finds the others
  // already there.
  ASSERT_TRUE(pump([&] { return a.has("entered 2") && a.has("entered 3") && b.has("entered 3"); }));
  EXPECT_TRUE(a.client.isMasterClient());
  EXPECT_FALSE(b.client.isMasterClient());
  EXPECT_EQ(c.client.otherPlayers().size(), 2u);
  EXPECT_EQ(c.client.localPlayer().id, 3);

  a.client.leaveRoom();
  ASSERT_TRUE(pump([&] { return b.has("left 1") && c.has("left 1"); }));
  // Read without a further wait: once "left 1" has been recorded and service has returned, the new
  // master must already be in place on both remaining clients.
  EXPECT_TRUE(b.client.isMasterClient());
  EXPECT_EQ(c.client.masterClientId(), 2);
  EXPECT_TRUE(c.client.player(2)->isMaster);

  b.client.leaveRoom();
  ASSERT_TRUE(pump([&] { return c.has("left 2"); }));
  EXPECT_TRUE(c.client.isMasterClient());
  EXPECT_EQ(c.client.players().size(), 1u);
}

TEST_F(NetFixture, PlayersCarryNicknamesScoresAndProperties) {
  RecordingClient& a = creator("p-Desert");
  RecordingClient& b = inLobby("v1.2", "Player7");
  ASSERT_TRUE(b.client.setScore(17));  // before joining: sent on entering
  ASSERT_TRUE(b.client.joinRoom("p-Desert"));
  ASSERT_TRUE(pump([&] { return b.has("joined") && a.has("entered 2"); }));
  // The score is waited for apart from the entry, and player(2) is tested for null before it is
  // read.
  ASSERT_TRUE(
      pump([&] { return a.client.player(2) && a.client.player(2)->property("score") == 17; }));
  EXPECT_EQ(a.client.player(2)->nickname, "Player7");

  // The master writes the joiner's start slot; the joiner may not write the master's.
  ASSERT_TRUE(a.client.setCustomProperties(2, {{"spawn", 1}, {"car", 0}}));
  ASSERT_TRUE(pump([&] { return b.client.localPlayer().property("spawn") == 1; }));
  // Needs no wait of its own, since car was set in the same call as the spawn value just seen.
  EXPECT_EQ(b.client.localPlayer().property("car"), 0);
  EXPECT_FALSE(b.client.setCustomProperties(1, {{"spawn", 5}}));

  b.client.setNickname("Player7-2");
  ASSERT_TRUE(pump([&] { return a.client.player(2)->nickname == "Player7-2"; }));
  EXPECT_TRUE(a.has("props 2"));
}

// Follows one object through its life: a creates it, b joins later and gets a copy, and it
// disappears when a leaves although the room lives on with b.
TEST_F(NetFixture, ObjectsAreReplayedToLateJoinersAndRemovedWithTheirOwner) {
  RecordingClient& a = creator("o-Desert");
  Quat rot = Quat::euler(0, 90, 0);
  int view = a.client.instantiate("Vehicles/Saleen", {1, 2, 3}, rot, 4);
  ASSERT_EQ(view, 1001);
  EXPECT_TRUE(a.client.isMine(view));

  RecordingClient& b = joiner("o-Desert");
  ASSERT_TRUE(pump([&] { return b.has("instantiated 1001"); }));
  // The order matters to listeners: they hear that they are in the room before its existing
  // objects arrive.
  EXPECT_LT(b.indexOf("joined"), b.indexOf("instantiated 1001"));
  // A reference into the vector of recorded objects, so it holds only until another one is
  // appended.
  const NetObject& copy = b.instantiated.at(0);
  EXPECT_EQ(copy.path, "Vehicles/Saleen");
  EXPECT_EQ(copy.ownerId, 1);
  EXPECT_EQ(copy.position, Vec3(1, 2, 3));
  EXPECT_EQ(copy.rotation, rot);
  EXPECT_EQ(copy.group, 4);
  EXPECT_FALSE(b.client.isMine(view));

  int bView = b.client.instantiate("Vehicles/Saleen", {5, 0, 0}, Quat::identity());
  ASSERT_TRUE(pump([&] { return a.has("instantiated " + std::to_string(bView)); }));
  EXPECT_FALSE(b.has("instantiated " + std::to_string(bView)));  // no echo to the owner

  a.client.leaveRoom();
  ASSERT_TRUE(pump([&] { return b.has("left 1"); }));
  EXPECT_NE(b.indexOf("removed 1001"), -1);
  // The owner's objects go first and the owner after them, so a listener never hears of a removal
  // whose owner was already reported gone.
  EXPECT_LT(b.indexOf("removed 1001"), b.indexOf("left 1"));
  ASSERT_EQ(b.client.objects().size(), 1u);
  EXPECT_EQ(b.client.objects()[0].viewId, bView);

  // A player who joins now sees only the remaining object.
  RecordingClient& c = joiner("o-Desert");
  // The room has two seats; a's departure freed the one this player takes.
  ASSERT_TRUE(pump([&] { return c.has("instantiated " + std::to_string(bView)); }));
  EXPECT_FALSE(c.has("instantiated 1001"));
}

TEST_F(NetFixture, RemoteCallsReachTheOtherPlayersOnlyUnderAllowedNames) {
  // Three seats, so that the raw peer can still enter as player 3.
  RecordingClient& a = creator("c-Desert", {3, true, true});
  RecordingClient& b = joiner("c-Desert");
  ASSERT_TRUE(a.client.remoteCall("challengeStarted"));
  ASSERT_TRUE(b.client.remoteCall("winGame"));
  ASSERT_TRUE(
      pump([&] { return b.has("call challengeStarted from 1") && a.has("call winGame from 2"); }));
  EXPECT_FALSE(a.has("call challengeStarted from 1"));
  // Stopped in the client, so it never reaches the server and does not count in the dropped calls
  // checked below.
  EXPECT_FALSE(a.client.remoteCall("selfDestruct"));

  // The raw peer skips the client's check, which puts the server's own filter to the test.
  auto& raw = rawIn("c-Desert");
  raw.send(msg::RemoteCall{0, "selfDestruct"});
  raw.send(msg::RemoteCall{0, "looseGame"});
  // Both calls travel on the same reliable, ordered channel. Once the second has arrived the first
  // has been dealt with, so no settling time is needed to show that it was dropped.
  ASSERT_TRUE(pump([&] { return b.has("call looseGame from 3"); }));
  EXPECT_EQ(server.stats().counters.droppedRemoteCalls, 1u);
  for (const auto& e : b.events) EXPECT_EQ(e.find("selfDestruct"), std::string::npos);
}

TEST_F(NetFixture, ClientSendsAndReadsOnlyWhatItMay) {
  RecordingClient& a = creator("x-Desert");
  EXPECT_FALSE(a.client.createRoom("another-Desert"));  // already in a room
  EXPECT_EQ(a.client.instantiate("", {}, Quat::identity()), 0);
  // A rotation of length 2 is not a unit quaternion. A refused instantiate returns 0 in place of a
  // view id.
  EXPECT_EQ(a.client.instantiate("Vehicles/Saleen", {}, Quat{0, 0, 0, 2}), 0);
  EXPECT_FALSE(a.client.setCustomProperties(9, {{"car", 1}}));  // nobody with that id
  EXPECT_FALSE(a.client.destroyObject(1234));
  EXPECT_FALSE(a.client.setCustomProperties(1, {{"bad\tkey", 1}}));

  // Never serviced: these calls must fail at once through their return value, before any traffic.
  NetworkClient offline;
  EXPECT_FALSE(offline.connect("v1.2", "127.0.0.1"));  // no port
  EXPECT_FALSE(offline.connect("", address));
  EXPECT_FALSE(offline.joinRoom("x-Desert"));
}

TEST_F(NetFixture, DisconnectEndsWithTheNotificationAndFreesTheSeat) {
  RecordingClient& a = creator("d-Desert");
  RecordingClient& b = joiner("d-Desert");
  // What is sent just before disconnecting still arrives (the loser's last call).
  ASSERT_TRUE(b.client.remoteCall("winGame"));
  b.client.disconnect();
  // Disconnecting is not finished when the call returns; b has to be serviced further until its
  // notification comes.
  ASSERT_TRUE(pump([&] { return b.has("disconnected") && a.has("left 2"); }));
  EXPECT_TRUE(a.has("call winGame from 2"));
  EXPECT_LT(a.indexOf("call winGame from 2"), a.indexOf("left 2"));
  EXPECT_EQ(b.client.state(), ClientState::Disconnected);
  EXPECT_FALSE(b.client.inRoom());
  // Waited for rather than read once, as the server's peer count may trail the notifications.
  ASSERT_TRUE(pump([&] { return server.stats().peers == 1; }));
  // The seat is free again.
  joiner("d-Desert");
}

TEST(NetworkClient, ServerAddressParsing) {
  EXPECT_EQ(parseServerAddress("127.0.0.1:47820")->second, 47820);
  EXPECT_EQ(parseServerAddress("localhost:1")->first, "localhost");
  // Ports run from 1 to 65535: 0 and 65536 lie just outside, "12a" has a trailing letter, and
  // "123456" has too many digits. An empty host or port is refused as well.
  for (const char* bad : {"127.0.0.1", "127.0.0.1:", ":80", "h:0", "h:65536", "h:12a", "h:123456"})
    EXPECT_FALSE(parseServerAddress(bad)) << bad;
  EXPECT_EQ(defaultServerAddress(), "127.0.0.1:47820");
}

TEST(NetworkClient, UnreachableServerEndsInDisconnected) {
  RoomServer probe(net_test::testServerConfig());
  ASSERT_TRUE(probe.start());
  std::string address = "127.0.0.1:" + std::to_string(probe.port());
  probe.stop();  // the port is now closed

  RecordingClient c;
  ASSERT_TRUE(c.client.connect("v1.2", address));
  auto start = std::chrono::steady_clock::now();
  // Pumps for longer than the limit checked next, so an ending after 6 seconds, say, fails as too
  // slow and not as missing.
  ASSERT_TRUE(net_test::pumpUntil([&] { c.client.service(); },
                                  [&] { return c.has("disconnected"); },
                                  std::chrono::milliseconds(8000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(c.has("connected"));
}

TEST(NetworkModule, EmbeddedServerServesOnlyThisMachine) {
  EXPECT_TRUE(loopbackServerConfig("127.0.0.1:47820"));
  EXPECT_EQ(loopbackServerConfig("localhost:5000")->port, 5000);
  EXPECT_EQ(loopbackServerConfig("127.0.0.2:5000")->bindAddress, "127.0.0.2");
  for (const char* elsewhere :
       {"10.0.0.1:47820", "example.org:47820", "127.0.0.300:1", "127.0.0:1", "127.0.0.1"})
    EXPECT_FALSE(loopbackServerConfig(elsewhere)) << elsewhere;

  // No server answers on a free port; the module starts one there and the shared client meets it.
  RoomServer probe(net_test::testServerConfig());
  ASSERT_TRUE(probe.start());
  std::string address = "127.0.0.1:" + std::to_string(probe.port());
  probe.stop();
  // The module is one shared instance for the whole process, so the test has to stop the server
  // and take its listener off again.
  NetworkModule& module = NetworkModule::instance();
  ASSERT_TRUE(module.startEmbeddedServer(address, net_test::testServerConfig().rooms));
  EXPECT_TRUE(module.embeddedServerRunning());
  // Serves only as a recorder here; the client inside it is never connected.
  net_test::RecordingClient listener;
  module.client().addListener(&listener);
  ASSERT_TRUE(module.client().connect("v1.2", address));
  EXPECT_TRUE(
      net_test::pumpUntil([&] { module.onEvents(); }, [&] { return listener.has("connected"); }));
  module.client().disconnect();
  // The listener stays registered until the disconnection has been reported, and must be removed
  // before this local object is destroyed.
  EXPECT_TRUE(net_test::pumpUntil([&] { module.onEvents(); },
                                  [&] { return listener.has("disconnected"); }));
  module.client().removeListener(&listener);
  module.stopEmbeddedServer();
  EXPECT_FALSE(module.embeddedServerRunning());
}

namespace {
// A loopback port that was free a moment ago.
std::uint16_t freePort() {
  // The configuration asks for port 0, so the system picks one. Stopping the probe releases it for
  // the caller.
  RoomServer probe(net_test::testServerConfig());
  EXPECT_TRUE(probe.start());
  std::uint16_t port = probe.port();
  probe.stop();
  return port;
}
}  // namespace

TEST(NetworkClient, RetriesWithAGrowingDelayUntilTheServerAnswers) {
  const std::uint16_t port = freePort();
  RecordingClient c;
  // In order: seconds allowed per attempt, first delay, longest delay, and number of attempts,
  // where 0 sets no limit. The delays reported are therefore 0.1, then 0.2, then 0.2 again.
  c.client.setConnectRetry({0.3, 0.1, 0.2, 0});
  ASSERT_TRUE(c.client.connect("v1.2", "127.0.0.1:" + std::to_string(port)));
  ASSERT_TRUE(
      net_test::pumpUntil([&] { c.client.service(); }, [&] { return c.failures.size() >= 3; }));
  // Failed attempts alone do not end the connection: the client remains in Connecting between them
  // and reports no disconnection.
  EXPECT_FALSE(c.has("disconnected"));
  EXPECT_EQ(c.client.state(), ClientState::Connecting);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.failures[i].attempt, i + 1);
    EXPECT_EQ(c.failures[i].reason, "no answer within 0.3 s");
  }
  EXPECT_DOUBLE_EQ(c.failures[0].retryInSeconds, 0.1);
  EXPECT_DOUBLE_EQ(c.failures[1].retryInSeconds, 0.2);
  EXPECT_DOUBLE_EQ(c.failures[2].retryInSeconds, 0.2) << "the delay stops growing at its limit";

  // The server comes up late: the next attempt gets through.
  ServerConfig config = net_test::testServerConfig();
  config.port = port;
  EmbeddedServer late;
  ASSERT_TRUE(late.start(config));
  EXPECT_TRUE(net_test::pumpUntil([&] { c.client.service(); }, [&] { return c.has("connected"); }));
  // Three attempts failed before the server started, so the successful one is at least the fourth.
  EXPECT_GE(c.client.connectAttempts(), 4);
}

TEST(NetworkClient, GivesUpAfterTheLastAttemptAndSaysWhyEachFailed) {
  // A server that refuses every version: the refusal is the reason, and trying again may help
  // (a full server), so each attempt is made.
  ServerConfig config = net_test::testServerConfig();
  // With room for no version at all, the server answers but turns the client away, so the reason
  // is a refusal and not a timeout.
  config.rooms.maxVersions = 0;
  EmbeddedServer full;
  ASSERT_TRUE(full.start(config));
  RecordingClient c;
  // Two attempts at most, 0.05 seconds apart, so exactly two failures must be recorded before the
  // client gives up.
  c.client.setConnectRetry({1.0, 0.05, 0.05, 2});
  ASSERT_TRUE(c.client.connect("v1.2", "127.0.0.1:" + std::to_string(full.port())));
  ASSERT_TRUE(
      net_test::pumpUntil([&] { c.client.service(); }, [&] { return c.has("disconnected"); }));
  ASSERT_EQ(c.failures.size(), 2u);
  EXPECT_EQ(c.failures[0].reason, "refused: too many versions");
  EXPECT_GT(c.failures[0].retryInSeconds, 0);
  // A negative delay marks that no further attempt follows; after the first failure it is still
  // positive.
  EXPECT_LT(c.failures[1].retryInSeconds, 0) << "the last attempt";
  EXPECT_FALSE(c.has("connected"));
  EXPECT_LT(c.indexOf("connectFailed 2"), c.indexOf("disconnected"));
}
