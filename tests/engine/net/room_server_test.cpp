// The server's own rules against misbehaving peers, the state stream, lost peers, a soak of whole
// matches and a flood of garbage datagrams.
#include "engine/net/room_server.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/net/byte_stream.hpp"
#include "engine/net/enet_support.hpp"
#include "engine/platform/log.hpp"
#include "net_fixture.hpp"

using namespace engine;
using net_test::NetFixture;
using net_test::RawPeer;
using net_test::RecordingClient;
using namespace std::chrono_literals;

namespace {

// Writes a car-like record whose first value counts the ticks.
struct CarWriter : StateObserver {
  int ticks = 0;
  float steering = 0.5f;
  bool writeState(StateWriter& w) override {
    w.writeFloat(static_cast<float>(++ticks));
    w.writeUnit(steering);
    w.writeUnit(1);
    w.writeUnit(0);
    w.writeUnit(0);
    w.writePosition({100.25f, 2, -50});
    w.writeQuat(Quat::euler(0, 45, 0));
    w.writeVelocity({10, 0, 0});
    w.writeVelocity({0, 0.5f, 0});
    return true;
  }
  void readState(StateReader&) override {}
};

struct CarReader : StateObserver {
  int reads = 0;
  float lastTick = 0;
  Vec3 position;
  Quat rotation;
  bool writeState(StateWriter&) override { return false; }
  void readState(StateReader& r) override {
    ++reads;
    lastTick = r.readFloat();
    for (int i = 0; i < 4; ++i) r.readFloat();
    position = r.readVec3();
    rotation = r.readQuat();
  }
};

std::vector<std::uint8_t> floatRecord(float v) {
  ByteWriter w;
  w.u8(1);
  w.u8(0);  // one Float32
  w.f32(v);
  return w.take();
}

}  // namespace

TEST_F(NetFixture, StateRecordsStreamAtTheSendRateToTheOtherPlayers) {
  RecordingClient& a = creator("s-Desert");
  int view = a.client.instantiate("Vehicles/Saleen", {}, Quat::identity());
  CarWriter writer;
  a.client.attachObserver(view, &writer);
  a.client.setSendRate(20);
  RecordingClient& b = joiner("s-Desert");
  CarReader reader;
  ASSERT_TRUE(pump([&] { return b.has("instantiated 1001"); }));
  b.client.attachObserver(view, &reader);
  // A writer on someone else's object is never asked for a record.
  CarWriter intruder;
  int bView = b.client.instantiate("Vehicles/Saleen", {}, Quat::identity());
  ASSERT_TRUE(pump([&] { return a.has("instantiated " + std::to_string(bView)); }));
  a.client.attachObserver(bView, &intruder);

  int startTicks = writer.ticks;
  settle(2000ms);
  int sent = writer.ticks - startTicks;
  EXPECT_GE(sent, 32);  // 40 due; a loaded machine may service late
  EXPECT_LE(sent, 42);
  EXPECT_GE(reader.reads, sent - 3);  // loopback loses nothing; the last may be in flight
  // The first record may come in the same service as the object, before the reader is attached.
  EXPECT_LE(b.records - reader.reads, 1);
  EXPECT_NEAR(reader.position.x, 100.25f, 1e-3f);
  EXPECT_LT(angle(reader.rotation, Quat::euler(0, 45, 0)), 0.25f);
  EXPECT_GT(reader.lastTick, static_cast<float>(startTicks));
  // Several records a packet: the last few may wait for the rest of their packet, and the server
  // relays one message for each packet.
  const int perFrame = a.client.recordsPerFrame();
  ASSERT_GT(perFrame, 1);
  const int unsent = writer.ticks - static_cast<int>(a.client.stats().statesSent);
  EXPECT_GE(unsent, 0);
  EXPECT_LT(unsent, perFrame);
  const auto relayed = static_cast<int>(server.stats().counters.relayedStates);
  EXPECT_GE(relayed, writer.ticks / perFrame - 2);
  EXPECT_LE(relayed, writer.ticks / perFrame);
  EXPECT_EQ(intruder.ticks, 0);
  EXPECT_EQ(b.client.stats().statesSent, 0u);
}

TEST_F(NetFixture, ServerRejectsInvalidAndForeignStateRecords) {
  RecordingClient& a = creator("v-Desert", {3, true, true});
  int aView = a.client.instantiate("Vehicles/Saleen", {}, Quat::identity());
  RawPeer& raw = rawIn("v-Desert");  // player 2
  raw.send(msg::Instantiate{2001, "Vehicles/Saleen", {}, Quat::identity(), 0});
  ASSERT_TRUE(pump([&] { return a.has("instantiated 2001"); }));

  ByteWriter nonUnit;  // smallest-three code with no room for a unit quaternion
  nonUnit.u8(1);
  nonUnit.u8(5);
  nonUnit.u32(3u | (1022u << 2) | (1022u << 12) | (1022u << 22));
  raw.send(msg::State{2001, floatRecord(std::numeric_limits<float>::quiet_NaN())});
  raw.send(msg::State{2001, floatRecord(INFINITY)});
  raw.send(msg::State{2001, nonUnit.bytes()});
  raw.send(msg::State{aView, floatRecord(1)});  // someone else's object
  raw.send(msg::State{2999, floatRecord(1)});   // no such object
  raw.send(msg::State{2001, floatRecord(42)});
  ASSERT_TRUE(pump([&] { return a.records == 1; }));
  settle();
  EXPECT_EQ(a.records, 1);
  EXPECT_EQ(a.lastRecords.back().readFloat(), 42.0f);
  ServerStats s = server.stats();
  EXPECT_EQ(s.counters.invalidMessages, 3u);
  EXPECT_EQ(s.counters.rejectedStates, 2u);

  // The client refuses to send a record holding NaN.
  struct NanWriter : StateObserver {
    bool writeState(StateWriter& w) override {
      w.writePosition({std::nanf(""), 0, 0});
      return true;
    }
    void readState(StateReader&) override {}
  } nanWriter;
  LogCapture log;
  a.client.attachObserver(aView, &nanWriter);
  settle(200ms);
  EXPECT_EQ(a.client.stats().statesSent, 0u);
  EXPECT_TRUE(log.contains("not sent"));
}

TEST_F(NetFixture, ServerLimitsTheRateOfEachPeerAndDropsAPeerOverItsBudget) {
  RecordingClient& a = creator("f-Desert", {3, true, true});
  RawPeer& raw = rawIn("f-Desert", "127.0.0.5");
  raw.send(msg::Instantiate{2001, "Vehicles/Saleen", {}, Quat::identity(), 0});
  ASSERT_TRUE(pump([&] { return a.has("instantiated 2001"); }));
  // A little over the rates: the extra is not relayed, and the peer stays.
  const RateLimits limits;
  const int states = static_cast<int>(limits.stateBurst) + 15;
  const int calls = static_cast<int>(limits.callBurst) + 10;
  for (int i = 0; i < states; ++i) raw.send(msg::State{2001, floatRecord(static_cast<float>(i))});
  for (int i = 0; i < calls; ++i) raw.send(msg::RemoteCall{0, "winGame"});
  settle(300ms);
  EXPECT_GE(a.records, 10);
  EXPECT_LE(a.records, static_cast<int>(limits.stateBurst) + 13);
  EXPECT_LE(a.count("call winGame from 2"), static_cast<int>(limits.callBurst) + 3);
  EXPECT_GE(server.stats().counters.rateLimited, 10u);
  EXPECT_FALSE(raw.disconnected());
  // The limit refills: a record sent later still arrives.
  settle(1000ms);
  const int before = a.records;
  raw.send(msg::State{2001, floatRecord(1000)});
  EXPECT_TRUE(pump([&] { return a.records == before + 1; }));

  // A flood: each message over the rate is a strike, and over its strike budget the peer is
  // dropped; its address is refused for a while, others are not.
  for (int i = 0; i < 300; ++i) raw.send(msg::State{2001, floatRecord(static_cast<float>(i))});
  ASSERT_TRUE(pump([&] { return raw.disconnected(); }));
  ASSERT_TRUE(pump([&] { return a.has("left 2"); }));
  EXPECT_EQ(server.stats().counters.kicked, 1u);
  // Its connection requests go unanswered for a while.
  RawPeer again;
  EXPECT_FALSE(again.connect(server.port(), "127.0.0.5"));
  EXPECT_GT(server.stats().droppedConnectRequests, 0u);
  creator("after-Desert");  // from another address
}

TEST_F(NetFixture, ServerRefusesForeignPropertiesAndObjects) {
  RecordingClient& a = creator("g-Desert", {3, true, true});
  RawPeer& raw = rawIn("g-Desert");  // player 2, not the master
  raw.send(msg::SetProperties{1, {{"spawn", 9}}});
  raw.send(msg::Instantiate{1005, "Vehicles/Saleen", {}, Quat::identity(), 0});  // another's id
  raw.send(msg::SetProperties{2, {{"car", 3}}});                                 // its own: fine
  ASSERT_TRUE(pump([&] { return a.client.player(2) && a.client.player(2)->property("car") == 3; }));
  EXPECT_FALSE(a.client.localPlayer().property("spawn").has_value());
  EXPECT_FALSE(a.has("instantiated 1005"));
  EXPECT_EQ(server.stats().counters.notAllowed, 2u);
  int errors = 0;
  for (const auto& m : raw.received) errors += std::holds_alternative<msg::Error>(m);
  EXPECT_EQ(errors, 2);
}

TEST_F(NetFixture, ProtocolMismatchIsRefused) {
  raws.push_back(std::make_unique<RawPeer>());
  RawPeer& raw = *raws.back();
  ASSERT_TRUE(raw.connect(server.port()));
  raw.send(msg::Hello{kProtocolRevision + 1, "v1.2", "old"});
  ASSERT_TRUE(pump([&] { return raw.disconnected(); }));
  ASSERT_NE(raw.last<msg::Refused>(), nullptr);
  EXPECT_EQ(raw.last<msg::Refused>()->code, netcode::kProtocolMismatch);
}

TEST_F(NetFixture, ALostPeerLeavesTheRoomWithinAFewSeconds) {
  RecordingClient& a = creator("l-Desert", {3, true, true});
  RawPeer& raw = rawIn("l-Desert");
  ASSERT_TRUE(pump([&] { return a.has("entered 2"); }));
  raw.abandon();
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(pump([&] { return a.has("left 2"); }, 10000ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
  EXPECT_TRUE(pump([&] { return server.stats().peers == 1; }));
}

TEST(RoomServer, AClientNoticesALostServerWithinAFewSeconds) {
  RoomServer server(net_test::testServerConfig());
  ASSERT_TRUE(server.start());
  RecordingClient c;
  ASSERT_TRUE(c.client.connect("v1.2", "127.0.0.1:" + std::to_string(server.port())));
  ASSERT_TRUE(net_test::pumpUntil(
      [&] {
        server.serviceOnce(0);
        c.client.service();
      },
      [&] { return c.has("connected"); }));
  // The server falls silent without a word (as a crashed process would).
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(net_test::pumpUntil([&] { c.client.service(); },
                                  [&] { return c.has("disconnected"); },
                                  std::chrono::milliseconds(10000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
}

// Peers that shared one ping interval would fall into step and ping in bursts.
TEST(RoomServer, PeersPingOnIntervalsOfTheirOwn) {
  std::vector<ENetPeer> peers(64);
  std::set<enet_uint32> intervals;
  for (ENetPeer& p : peers) {
    enet_support::configurePeer(&p, 3000);
    EXPECT_GE(p.pingInterval, 400u);
    EXPECT_LE(p.pingInterval, 600u);
    intervals.insert(p.pingInterval);
  }
  EXPECT_GT(intervals.size(), 32u);
}

TEST_F(NetFixture, HundredMatchesInARowLeaveNoRoomsOrPeersBehind) {
  // Each match as the game plays it: both cars created and streaming, the start slot set, the
  // start and the result called, then both gone.
  for (int i = 0; i < 100; ++i) {
    std::string room = "soak" + std::to_string(i) + "-Desert";
    RecordingClient& a = creator(room);
    CarWriter carA, carB;
    a.client.attachObserver(a.client.instantiate("Vehicles/Saleen", {}, Quat::identity()), &carA);
    RecordingClient& b = joiner(room);
    ASSERT_TRUE(pump([&] { return b.has("instantiated 1001"); })) << i;
    b.client.attachObserver(b.client.instantiate("Vehicles/Nissan", {}, Quat::identity()), &carB);
    a.client.setCustomProperties(2, {{"spawn", 1}});
    b.client.remoteCall("challengeStarted");
    ASSERT_TRUE(pump([&] {
      return a.records > 0 && b.records > 0 && a.has("call challengeStarted from 2");
    })) << i;
    a.client.remoteCall("looseGame");
    ASSERT_TRUE(pump([&] { return b.has("call looseGame from 1"); })) << i;
    // Alternate the ways out: leaving then disconnecting, or disconnecting at once.
    if (i % 2) b.client.leaveRoom();
    a.client.disconnect();
    b.client.disconnect();
    ASSERT_TRUE(pump([&] { return a.has("disconnected") && b.has("disconnected"); })) << i;
    clients.clear();
  }
  ASSERT_TRUE(pump([&] { return server.stats().peers == 0; }));
  EXPECT_EQ(server.stats().rooms, 0);
  EXPECT_EQ(server.stats().versions, 0);
}

TEST_F(NetFixture, RandomDatagramsDoNotHurtTheServer) {
  net_test::sendRandomDatagrams(server.port(), 100000, 99);
  // Most of the flood reached the server (the socket buffer may drop some).
  ASSERT_TRUE(pump([&] { return server.stats().packetsReceived > 50000; }));

  // A match still works afterwards.
  RecordingClient& a = creator("after-Desert");
  int view = a.client.instantiate("Vehicles/Saleen", {}, Quat::identity());
  CarWriter writer;
  a.client.attachObserver(view, &writer);
  RecordingClient& b = joiner("after-Desert");
  ASSERT_TRUE(pump([&] { return b.has("instantiated 1001") && b.records > 3; }));
  ASSERT_TRUE(a.client.remoteCall("winGame"));
  EXPECT_TRUE(pump([&] { return b.has("call winGame from 1"); }));
}

// Against a server that relays more than the game's calls, the client still dispatches only the
// names it allows, and no faster than its per-sender limit.
TEST(RoomServer, ClientFiltersRemoteCallsItselfToo) {
  ServerConfig config = net_test::testServerConfig();
  config.rooms.allowedRemoteCalls.push_back("taunt");
  config.rooms.limits.callRate = config.rooms.limits.callBurst = 1000;
  EmbeddedServer server;
  ASSERT_TRUE(server.start(config));
  RecordingClient a;
  RawPeer raw;
  auto serviceBoth = [&] {
    a.client.service();
    raw.service();
  };
  ASSERT_TRUE(a.client.connect("v1.2", "127.0.0.1:" + std::to_string(server.port())));
  ASSERT_TRUE(net_test::pumpUntil(serviceBoth, [&] { return a.has("connected"); }));
  a.client.createRoom("t-Desert", {2, true, true});
  ASSERT_TRUE(net_test::pumpUntil(serviceBoth, [&] { return a.has("joined"); }));
  ASSERT_TRUE(raw.connect(server.port()));
  raw.send(msg::Hello{kProtocolRevision, "v1.2", "raw"});
  raw.send(msg::JoinRoom{"t-Desert"});
  ASSERT_TRUE(net_test::pumpUntil(serviceBoth, [&] { return a.has("entered 2"); }));

  raw.send(msg::RemoteCall{0, "taunt"});
  for (int i = 0; i < 60; ++i) raw.send(msg::RemoteCall{0, "winGame"});
  ASSERT_TRUE(net_test::pumpUntil(serviceBoth, [&] {
    return a.client.stats().droppedRemoteCalls == 1 && a.client.stats().rateLimited > 0 &&
           a.count("call winGame from 2") + static_cast<int>(a.client.stats().rateLimited) == 60;
  }));
  EXPECT_FALSE(a.has("call taunt from 2"));
  EXPECT_GE(a.count("call winGame from 2"), 20);
  EXPECT_LE(a.count("call winGame from 2"), 25);
}
