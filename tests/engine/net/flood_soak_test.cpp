// Bounded soaks of the room server under hostile load on loopback: a connection flood from one
// address and a dozen message flooders. Throughout, fresh clients still get into rooms and a real
// two-player match still runs to its result. (How fast they get in is measured by the flood
// benchmark, bench/net_bench.cpp.)
#include <gtest/gtest.h>

#include "engine/net/flood.hpp"
#include "engine/platform/log.hpp"
#include "net_test_support.hpp"

using namespace engine;
using namespace std::chrono_literals;

namespace {

struct Soak : ::testing::Test {
  void SetUp() override {
    engine::log::setQuiet(true);
    ServerConfig config = net_test::testServerConfig();
    config.rooms.helloSeconds = 1;
    ASSERT_TRUE(server.start(config));
    address = "127.0.0.1:" + std::to_string(server.port());
  }
  void TearDown() override {
    server.stop();
    engine::log::setQuiet(false);
  }
  // Fresh clients one after another while the flood goes on: how many got into a room.
  int freshClientsInRooms(int n) {
    int in = 0;
    for (int i = 0; i < n; ++i) {
      in += net_flood::timeIntoRoom(address, "flood", "fresh" + std::to_string(i)) >= 0;
      std::this_thread::sleep_for(50ms);
    }
    return in;
  }

  EmbeddedServer server;
  std::string address;
};

TEST_F(Soak, AConnectionFloodFromOneAddressLocksNobodyOut) {
  net_flood::FloodPlan plan;
  plan.port = server.port();
  plan.version = "flood";
  plan.connectsPerSecond = 1100;
  net_flood::Flood flood(plan);
  flood.start();
  std::this_thread::sleep_for(1500ms);  // past the Hello deadline of the first ones
  EXPECT_EQ(freshClientsInRooms(20), 20);
  EXPECT_TRUE(net_flood::playMatch(address, "flood", "match-mountains"));
  const ServerStats s = server.stats();
  flood.stop();
  EXPECT_GT(flood.counts().connectRequests.load(), 2000u);
  // The flood's address holds at most its few connections, and its silent ones are dropped.
  EXPECT_LE(s.peers, RoomServiceConfig{}.maxPeersPerAddress + 3);
  EXPECT_GE(s.counters.kicked, 1u);
}

TEST_F(Soak, MessageFloodersAreDroppedAndRealPlayersCarryOn) {
  net_flood::FloodPlan plan;
  plan.port = server.port();
  plan.version = "flood";
  plan.flooders = 12;
  plan.messagesPerSecond = 2000;
  net_flood::Flood flood(plan);
  flood.start();
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(freshClientsInRooms(20), 20);
  EXPECT_TRUE(net_flood::playMatch(address, "flood", "match-mountains"));
  const ServerStats s = server.stats();
  flood.stop();
  EXPECT_GE(flood.counts().flooderSessions.load(), 12u);
  EXPECT_GE(flood.counts().flooderDrops.load(), 12u) << "every flooder was dropped";
  EXPECT_GE(s.counters.kicked, 12u);
  // Dropped flooders stay out while refused: far fewer sessions than a reconnect loop would make.
  EXPECT_LE(flood.counts().flooderSessions.load(), 12u * 4);
}

}  // namespace
