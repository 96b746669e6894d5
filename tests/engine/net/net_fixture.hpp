/*
 * Gives each test a freshly started server and hands out clients already brought to a known stage.
 * The stages build on one another: creator and joiner go through inLobby, which goes through
 * connected, and each waits until its notification has arrived. A wait services all clients and
 * raw peers made so far, so the others keep receiving while one advances. Nothing here services
 * the server.
 */
#pragma once
// A real room server on a free loopback port and real clients, pumped together.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net_test_support.hpp"

namespace net_test {

class NetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start(testServerConfig()));
    address = "127.0.0.1:" + std::to_string(server.port());
  }
  void TearDown() override {
    // Peers are destroyed while the server still runs, so references handed out earlier end here.
    clients.clear();
    raws.clear();
    server.stop();
  }

  void serviceAll() {
    for (auto& c : clients) c->client.service();
    for (auto& r : raws) r->service();
  }
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
    return pumpUntil([&] { serviceAll(); }, done, timeout);
  }
  // Lets messages in flight arrive (for checks that something did not happen).
  void settle(std::chrono::milliseconds time = 150ms) {
    // The condition never holds, so the full time is always spent and the false result is ignored.
    pumpUntil([&] { serviceAll(); }, [] { return false; }, time);
  }

  // The reference survives later additions, since the vector holds pointers. Failures use EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  RecordingClient& connected(const std::string& version = "v1.2",
                             const std::string& nickname = "Player") {
    clients.push_back(std::make_unique<RecordingClient>());
    RecordingClient& c = *clients.back();
    c.client.setNickname(nickname);
    EXPECT_TRUE(c.client.connect(version, address));
    EXPECT_TRUE(pump([&] { return c.has("connected"); })) << "no connection";
    return c;
  }
  RecordingClient& inLobby(const std::string& version = "v1.2",
                           const std::string& nickname = "Player") {
    RecordingClient& c = connected(version, nickname);
    EXPECT_TRUE(c.client.joinLobby());
    // Waiting for the first list too lets callers check roomList() at once.
    EXPECT_TRUE(pump([&] { return c.has("lobby") && c.has("roomList"); })) << "no lobby";
    return c;
  }
  RecordingClient& creator(const std::string& room, engine::RoomOptions options = {2, true, true}) {
    RecordingClient& c = inLobby();
    EXPECT_TRUE(c.client.createRoom(room, options));
    EXPECT_TRUE(pump([&] { return c.has("joined"); })) << "room " << room << " not created";
    return c;
  }
  RecordingClient& joiner(const std::string& room) {
    RecordingClient& c = inLobby();
    EXPECT_TRUE(c.client.joinRoom(room));
    EXPECT_TRUE(pump([&] { return c.has("joined"); }))
        << "room " << room << " not joined: " << ::testing::PrintToString(c.events);
    return c;
  }
  // A raw peer inside `room` (it joins as the next player), sending from `from` (empty: any).
  RawPeer& rawIn(const std::string& room, const std::string& from = {}) {
    raws.push_back(std::make_unique<RawPeer>());
    RawPeer& r = *raws.back();
    EXPECT_TRUE(r.connect(server.port(), from));
    // Both go out without waiting for an answer; the reliable control channel keeps Hello first.
    r.send(engine::msg::Hello{engine::kProtocolRevision, "v1.2", "raw"});
    r.send(engine::msg::JoinRoom{room});
    EXPECT_TRUE(pump([&] { return r.last<engine::msg::RoomJoined>() != nullptr; }));
    return r;
  }
  static bool listed(const RecordingClient& c, const std::string& room, int players = -1) {
    for (const auto& r : c.client.roomList())
      if (r.name == room && (players < 0 || r.playerCount == players)) return true;
    return false;
  }

  engine::EmbeddedServer server;
  std::string address;
  std::vector<std::unique_ptr<RecordingClient>> clients;
  std::vector<std::unique_ptr<RawPeer>> raws;
};

}  // namespace net_test
