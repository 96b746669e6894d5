// One lobby for several room servers: the entries they keep in Redis (hostile ones dropped
// whole), leases that take a dead server's rooms out of the other lobbies, a lobby that comes
// back after Redis restarts, and a player sent on to the server that holds the room it joins
// (only for a join of its own, and only once).
#include "engine/net/shared_lobby.hpp"

#include <gtest/gtest.h>

#include "net_test_support.hpp"
#include "support/redis_server.hpp"

using namespace engine;
using testing_support::RedisServer;
using namespace std::chrono_literals;

namespace {

ServerEntry sampleEntry() {
  return {"10.0.0.2:47821",
          {{"1.0", {"Ann-mountains", 1, 2, true}, true, 1700000000123},
           {"1.0", {"hidden", 2, 2, false}, false, 5},
           {"2.0", {"Bob-desert", 0, 16, true}, true, 0}}};
}

std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> bytes, std::size_t at,
                                   std::uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

TEST(ServerEntry, RoundTripsAndAnythingDamagedIsDroppedWhole) {
  const ServerEntry entry = sampleEntry();
  const std::vector<std::uint8_t> bytes = encodeServerEntry(entry);
  ASSERT_EQ(decodeServerEntry(bytes), entry);

  auto truncated = bytes;
  truncated.pop_back();
  auto trailing = bytes;
  trailing.push_back(0);
  // The first room's player count sits after format, address and count, version and name.
  const std::size_t players = 1 + 1 + entry.address.size() + 1 + 1 + 3 + 1 + 13;
  ASSERT_EQ(bytes[players], 1);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"another format", withByte(bytes, 0, 9)},
      {"truncated", truncated},
      {"trailing byte", trailing},
      {"more players than seats", withByte(bytes, players, 3)},
      {"no seats", withByte(bytes, players + 1, 0)},
      {"unknown flags", withByte(bytes, players + 2, 0x80)},
      {"control character in the name", withByte(bytes, players - 1, '\n')},
      {"bad address", encodeServerEntry({"nowhere", {}})},
      {"empty room name", encodeServerEntry({"10.0.0.2:1", {{"1.0", {"", 0, 2, true}, true, 0}}})},
      {"too many rooms",
       encodeServerEntry(
           {"10.0.0.2:1", std::vector<SharedRoom>(kMaxSharedRooms + 1, entry.rooms[0])})},
  };
  for (const Case& c : cases) EXPECT_FALSE(decodeServerEntry(c.bytes)) << c.what;
}

TEST(ServerEntry, TheOtherServersRoomsGatherByVersionInCreationOrder) {
  const RemoteRooms table = gatherRemoteRooms(
      {{"a:1", {{"1.0", {"late", 1, 2, true}, true, 30}}},
       {"b:2",
        {{"1.0", {"early", 1, 2, true}, true, 10}, {"2.0", {"other", 1, 2, true}, true, 20}}}});
  ASSERT_EQ(table.size(), 2u);
  const auto& v1 = table.at("1.0");
  ASSERT_EQ(v1.size(), 2u);
  EXPECT_EQ(v1[0].room.entry.name, "early");
  EXPECT_EQ(v1[0].server, "b:2");
  EXPECT_EQ(v1[1].server, "a:1");
  EXPECT_EQ(table.at("2.0").size(), 1u);
}

class SharedLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RedisServer::available()) GTEST_SKIP() << "redis-server is not installed";
    ASSERT_TRUE(redis.start());
  }
  SharedLobbyConfig lobbyConfig(const std::string& address) {
    SharedLobbyConfig c{redis.endpoint(), address};
    c.leaseSeconds = 1;
    c.readSeconds = 0.05;
    return c;
  }
  // Waits for `lobby`'s view of the other servers to hold `rooms` rooms.
  static bool waitForRooms(SharedLobby& lobby, std::shared_ptr<const RemoteRooms>& seen,
                           std::size_t rooms) {
    return net_test::pumpUntil(
        [&] {
          if (auto u = lobby.takeUpdate()) seen = u;
        },
        [&] {
          std::size_t n = 0;
          if (seen)
            for (const auto& [v, list] : *seen) n += list.size();
          return seen && n == rooms;
        },
        10000ms);
  }
  RedisServer redis;
};

TEST_F(SharedLobbyTest, ARoomOfOneServerReachesTheOtherAndLeavesWhenItsServerGoes) {
  SharedLobby b(lobbyConfig("127.0.0.1:2"));
  b.start();
  std::shared_ptr<const RemoteRooms> seen;
  {
    SharedLobby a(lobbyConfig("127.0.0.1:1"));
    a.start();
    a.publish({{"1.0", {"Ann-mountains", 1, 2, true}, true, 42}});
    ASSERT_TRUE(waitForRooms(b, seen, 1));
    const RemoteRoom& r = seen->at("1.0").at(0);
    EXPECT_EQ(r.server, "127.0.0.1:1");
    EXPECT_EQ(r.room.entry.name, "Ann-mountains");
    EXPECT_EQ(b.stats().servers, 1);
  }  // stopped: it leaves at once
  ASSERT_TRUE(waitForRooms(b, seen, 0));

  // A server that died: its entry outlives it only by its lease, and its address leaves the set.
  RedisClient peer(redis.endpoint());
  const ServerEntry dead{"127.0.0.1:3", {{"1.0", {"Cy-desert", 1, 2, true}, true, 7}}};
  const auto bytes = encodeServerEntry(dead);
  ASSERT_TRUE(peer.pipeline({{"SET", "velmorine:lobby:server:127.0.0.1:3",
                              std::string(bytes.begin(), bytes.end()), "PX", "800"},
                             {"SADD", "velmorine:lobby:servers", "127.0.0.1:3"}}));
  ASSERT_TRUE(waitForRooms(b, seen, 1));
  ASSERT_TRUE(waitForRooms(b, seen, 0)) << "the dead server's room stayed";
  ASSERT_TRUE(net_test::pumpUntil(
      [] {},
      [&] {
        auto m = peer.command({"SISMEMBER", "velmorine:lobby:servers", "127.0.0.1:3"});
        return m && m->integer == 0;
      }));
}

TEST_F(SharedLobbyTest, TheLobbyComesBackWhenRedisRestartsEmpty) {
  SharedLobby a(lobbyConfig("127.0.0.1:1")), b(lobbyConfig("127.0.0.1:2"));
  a.start();
  b.start();
  a.publish({{"1.0", {"Ann-mountains", 1, 2, true}, true, 42}});
  std::shared_ptr<const RemoteRooms> seen;
  ASSERT_TRUE(waitForRooms(b, seen, 1));
  ASSERT_TRUE(redis.restart());  // without persistence: everything is gone
  RedisClient peer(redis.endpoint());
  // The next renewal writes the entry again, and the other server reads it.
  EXPECT_TRUE(
      net_test::pumpUntil([] {},
                          [&] {
                            auto r = peer.command({"EXISTS", "velmorine:lobby:server:127.0.0.1:1"});
                            return r && r->integer == 1;
                          }));
  // Read again by the other server, the room never left its lobby (the outage was shorter than
  // a lease).
  const std::uint64_t reads = b.stats().reads;
  ASSERT_TRUE(net_test::pumpUntil([] {}, [&] { return b.stats().reads > reads + 2; }));
  EXPECT_EQ(b.stats().remoteRooms, 1);
  EXPECT_GT(b.stats().failures + a.stats().failures, 0u) << "the restart went unnoticed";
}

TEST_F(SharedLobbyTest, AGarbledEntryIsIgnoredAndTheOthersStillCount) {
  SharedLobby b(lobbyConfig("127.0.0.1:2"));
  b.start();
  SharedLobby a(lobbyConfig("127.0.0.1:1"));
  a.start();
  a.publish({{"1.0", {"kept", 1, 2, true}, true, 1}});
  RedisClient peer(redis.endpoint());
  // Garbage, and a well-formed entry that names another server than its own key.
  const auto impostor =
      encodeServerEntry({"127.0.0.1:1", {{"1.0", {"fake", 1, 2, true}, true, 0}}});
  ASSERT_TRUE(
      peer.pipeline({{"SET", "velmorine:lobby:server:127.0.0.1:4", "\x01garbage", "PX", "60000"},
                     {"SET", "velmorine:lobby:server:127.0.0.1:5",
                      std::string(impostor.begin(), impostor.end()), "PX", "60000"},
                     {"SADD", "velmorine:lobby:servers", "127.0.0.1:4", "127.0.0.1:5"}}));
  std::shared_ptr<const RemoteRooms> seen;
  ASSERT_TRUE(waitForRooms(b, seen, 1));
  ASSERT_TRUE(net_test::pumpUntil([] {}, [&] { return b.stats().badEntries >= 2; }));
  EXPECT_EQ(seen->at("1.0").at(0).room.entry.name, "kept");
}

TEST_F(SharedLobbyTest, APlayerOnOneServerJoinsARoomOfTheOtherThroughARedirect) {
  auto serverConfig = [&] {
    ServerConfig c;
    c.port = 0;
    c.rooms.allowedRemoteCalls = net_test::testRemoteCalls();
    c.rooms.allowedTemplates = net_test::testTemplates();
    c.sharedLobby = lobbyConfig("");  // the bind address and port
    return c;
  };
  EmbeddedServer one, two;
  ASSERT_TRUE(one.start(serverConfig()));
  ASSERT_TRUE(two.start(serverConfig()));
  const std::string oneAddress = "127.0.0.1:" + std::to_string(one.port());
  const std::string twoAddress = "127.0.0.1:" + std::to_string(two.port());

  net_test::RecordingClient ann, bob;
  auto pump = [&] {
    ann.client.service();
    bob.client.service();
  };
  ASSERT_TRUE(ann.client.connect("1.0", oneAddress));
  ASSERT_TRUE(bob.client.connect("1.0", twoAddress));
  ASSERT_TRUE(net_test::pumpUntil(
      pump, [&] { return ann.client.isConnected() && bob.client.isConnected(); }));
  ann.client.createRoom("Ann-mountains", {2});
  bob.client.joinLobby();
  ASSERT_TRUE(net_test::pumpUntil(
      pump,
      [&] {
        for (const auto& r : bob.client.roomList())
          if (r.name == "Ann-mountains" && r.playerCount == 1) return true;
        return false;
      },
      10000ms))
      << "the room never reached the other server's lobby";

  ASSERT_TRUE(bob.client.joinRoom("Ann-mountains"));
  ASSERT_TRUE(net_test::pumpUntil(
      pump, [&] { return bob.client.inRoom(); }, 10000ms));
  EXPECT_EQ(bob.client.serverAddress(), oneAddress);
  EXPECT_EQ(bob.client.players().size(), 2u);
  EXPECT_TRUE(net_test::pumpUntil(pump, [&] { return ann.client.players().size() == 2; }));
  EXPECT_EQ(std::count(bob.events.begin(), bob.events.end(), "connected"), 1)
      << "the move is not a second arrival";
  EXPECT_EQ(two.stats().counters.redirects, 1u);

  // Full now, the room is listed so on the other server, whose join error stays a full room's.
  net_test::RecordingClient cy;
  ASSERT_TRUE(cy.client.connect("1.0", twoAddress));
  ASSERT_TRUE(net_test::pumpUntil(
      [&] {
        pump();
        cy.client.service();
      },
      [&] { return cy.client.isConnected(); }));
  cy.client.joinLobby();
  ASSERT_TRUE(net_test::pumpUntil(
      [&] {
        pump();
        cy.client.service();
      },
      [&] {
        const auto& rooms = cy.client.roomList();
        return rooms.size() == 1 && rooms[0].playerCount == 2;
      },
      10000ms));
  cy.client.joinRoom("Ann-mountains");
  ASSERT_TRUE(net_test::pumpUntil(
      [&] {
        pump();
        cy.client.service();
      },
      [&] { return cy.has("joinFailed 32765"); }));
  EXPECT_EQ(two.stats().counters.redirects, 1u);
}

// A server that welcomes every client and answers every join with a redirect to `target` (its
// own address by default): a loop, or a server sending players where it likes.
class RedirectingServer {
 public:
  RedirectingServer() {
    engine::enet_support::initialise();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    host_ = enet_host_create(&address, 8, kChannelCount, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    address_ = "127.0.0.1:" + std::to_string(bound.port);
  }
  ~RedirectingServer() { enet_host_destroy(host_); }
  const std::string& address() const { return address_; }
  void service() {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      auto m = decodeMessage(enet_support::bytes(e.packet));
      enet_packet_destroy(e.packet);
      if (!m) continue;
      if (std::holds_alternative<msg::Hello>(*m)) {
        enet_support::send(e.peer, msg::Welcome{});
        ++hellos;
        if (unasked) enet_support::send(e.peer, msg::Redirect{"127.0.0.1:9", "nobody-asked"});
      } else if (auto* join = std::get_if<msg::JoinRoom>(&*m)) {
        enet_support::send(e.peer, msg::Redirect{address_, join->name});
      }
    }
    enet_host_flush(host_);
  }
  int hellos = 0;
  bool unasked = false;

 private:
  ENetHost* host_ = nullptr;
  std::string address_;
};

TEST(Redirect, OnlyAJoinOfTheClientsOwnIsSentOnAndOnlyOnce) {
  RedirectingServer server;
  server.unasked = true;
  net_test::RecordingClient c;
  auto pump = [&] {
    server.service();
    c.client.service();
  };
  ASSERT_TRUE(c.client.connect("1.0", server.address()));
  ASSERT_TRUE(net_test::pumpUntil(pump, [&] { return c.client.isConnected(); }));
  // Sent on without asking: ignored, the client stays where it is.
  net_test::pumpUntil(
      pump, [&] { return c.client.stats().invalidMessages > 0; }, 1000ms);
  EXPECT_EQ(c.client.stats().invalidMessages, 1u);
  EXPECT_EQ(c.client.serverAddress(), server.address());

  // A join sent on, and sent on again from there: the join fails; no third server is tried.
  server.unasked = false;
  ASSERT_TRUE(c.client.joinRoom("Ann-mountains"));
  ASSERT_TRUE(net_test::pumpUntil(pump, [&] { return c.has("joinFailed 32758"); }));
  EXPECT_EQ(server.hellos, 2);
  EXPECT_FALSE(c.client.inRoom());
  EXPECT_TRUE(c.client.isConnected());
  EXPECT_EQ(std::count(c.events.begin(), c.events.end(), "connected"), 1);
}

}  // namespace
