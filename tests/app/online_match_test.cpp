// Online races end to end: a room server in the test, `velmorine race --mode online` processes
// that find each other, race the online lap in the mountains (or, where only the rules around the
// race matter, a short straight test lap) and report what happened.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "engine/net/net_test_support.hpp"
#include "engine/net/room_server.hpp"
#include "online_support.hpp"
#include "velmorine/online/online_rules.hpp"

namespace online_e2e {
namespace {

bool has(const nlohmann::json& summary, const std::string& event) {
  if (!summary.contains("events")) return false;
  for (const auto& e : summary["events"])
    if (e == event) return true;
  return false;
}

class OnlineMatchE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("velmorine-online-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    assets_ = makeOnlineAssets(root_);
    engine::ServerConfig config;
    config.port = 0;
    config.rooms = velmorine::onlineRoomRules();
    ASSERT_TRUE(server_.start(config));
    address_ = "127.0.0.1:" + std::to_string(server_.port());
    observer_.client.setNickname("Observer");
    ASSERT_TRUE(observer_.client.connect(std::string(velmorine::kOnlineVersion), address_));
    ASSERT_TRUE(waitFor([&] { return observer_.has("connected"); }, 5000ms, pump()));
    observer_.client.joinLobby();
    ASSERT_TRUE(waitFor([&] { return observer_.has("lobby"); }, 5000ms, pump()));
  }
  void TearDown() override {
    observer_.client.disconnect();
    waitFor([&] { return observer_.has("disconnected"); }, 3000ms, pump());
    server_.stop();
    if (!HasFailure()) fs::remove_all(root_);
  }

  // Keeps the observer serviced (a silent peer is dropped by the server).
  std::function<void()> pump() {
    return [this] { observer_.client.service(); };
  }
  std::vector<std::string> raceArgs(const std::string& car, const std::string& driver, int seed,
                                    int maxSeconds, const std::string& scene) {
    return {"--mode",
            "online",
            "--car",
            car,
            "--driver",
            driver,
            "--server",
            address_,
            "--json",
            "--scene",
            scene,
            "--assets",
            assets_.string(),
            "--seed",
            std::to_string(seed),
            "--max-seconds",
            std::to_string(maxSeconds)};
  }
  std::unique_ptr<RaceProcess> race(const std::string& dir, const std::string& car,
                                    const std::string& driver, int seed, int maxSeconds = 90,
                                    const std::string& scene = kStraightLap) {
    auto p =
        std::make_unique<RaceProcess>(root_ / dir, raceArgs(car, driver, seed, maxSeconds, scene));
    EXPECT_TRUE(p->started());
    return p;
  }
  // What the server holds, for failure messages.
  std::string serverState() const {
    const engine::ServerStats s = server_.stats();
    return "server: " + std::to_string(s.peers) + " peers, " + std::to_string(s.rooms) +
           " rooms, " + std::to_string(s.counters.kicked) + " dropped, " +
           std::to_string(s.droppedConnectRequests) + " connection requests unanswered, " +
           std::to_string(s.counters.refusedConnections) + " refused; observer " +
           (observer_.client.isConnected() ? "connected" : "not connected") + " with " +
           std::to_string(observer_.client.roomList().size()) + " rooms listed";
  }
  // Rooms of the online race scene the lobby lists now.
  int onlineRooms() const {
    int n = 0;
    for (const auto& r : observer_.client.roomList()) n += r.name.ends_with("-mountains");
    return n;
  }
  bool waitForRooms(int n, std::chrono::milliseconds timeout = 15000ms) {
    return waitFor([&] { return observer_.client.isConnected() && onlineRooms() == n; }, timeout,
                   pump());
  }

  // One whole match on `scene`: the first player makes the room, the second joins; both drive the
  // lap with the autopilot.
  void playMatch(const std::string& tag, const std::string& scene, bool report) {
    auto first = race(tag + "-a", "Ferrari", "autopilot", 11, 240, scene);
    ASSERT_TRUE(waitForRooms(1)) << "the first player's room never appeared\n"
                                 << serverState() << "\n"
                                 << first->log();
    // The second player comes once the creator's car stands on its slot: the frozen start below
    // is that car's, and on a busy machine the room can be listed before the car is made.
    ASSERT_TRUE(waitFor([&] { return !first->numbersAfter("online: own car created at").empty(); },
                        30s, pump()))
        << first->log();
    auto second = race(tag + "-b", "Nissan", "autopilot", 12, 240, scene);
    ASSERT_TRUE(first->waitExit(300s, pump()) && second->waitExit(30s, pump()));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(second->exitCode(), 0);
    const nlohmann::json a = first->summary(), b = second->summary();

    // They met: one made the room, the other joined it, and the race started on both.
    EXPECT_TRUE(has(a, "online_main_room_try_create")) << a.dump();
    EXPECT_TRUE(has(b, "online_main_room_try_join")) << b.dump();
    for (const auto* s : {&a, &b}) {
      EXPECT_TRUE(has(*s, "online_main_room_joined"));
      EXPECT_TRUE(has(*s, "online_challenge_started"));
    }
    // The first across the line won; the other lost on its word, its lap not yet done.
    const bool firstWon = a.value("result", "") == "win";
    RaceProcess& winner = firstWon ? *first : *second;
    RaceProcess& loser = firstWon ? *second : *first;
    const nlohmann::json& won = firstWon ? a : b;
    const nlohmann::json& lost = firstWon ? b : a;
    EXPECT_EQ(won.value("result", ""), "win") << a.dump() << "\n" << b.dump();
    EXPECT_EQ(lost.value("result", ""), "loss") << lost.dump();
    EXPECT_EQ(won.value("checkPointInfo", ""), "1/1");
    EXPECT_EQ(lost.value("checkPointInfo", ""), "0/1");
    EXPECT_EQ(winner.count("online_game_won"), 1);
    EXPECT_EQ(loser.count("online_game_won"), 0);
    EXPECT_FALSE(loser.sent("online_game_other_disconnected"));

    // Start slots: the creator on the scene's first grid slot, the joiner on the second, 0.3 above.
    const std::vector<engine::Vec3> slots = startSlots(assets_ / "scenes" / (scene + ".json"));
    ASSERT_EQ(slots.size(), 2u);
    for (int slot = 0; slot < 2; ++slot) {
      const auto created = (slot == 0 ? first : second)->numbersAfter("online: own car created at");
      ASSERT_EQ(created.size(), 4u) << (slot == 0 ? first : second)->log();
      EXPECT_NEAR(created[0], slots[slot].x, 0.01);
      EXPECT_NEAR(created[1], slots[slot].y + 0.3, 0.01);
      EXPECT_NEAR(created[2], slots[slot].z, 0.01);
      EXPECT_EQ(created[3], slot);
    }
    // The creator's car stood frozen on its slot until the second player arrived.
    const auto waited = first->numbersAfter("online: race started; own car waited");
    ASSERT_FALSE(waited.empty()) << first->log();
    EXPECT_LT(waited[0], 0.01);

    // Each side's copy of the other car followed the streamed state.
    for (auto* p : {first.get(), second.get()}) {
      const auto follow = p->numbersAfter("online: opponent's car followed over");
      ASSERT_GE(follow.size(), 3u) << p->log();
      // Two seconds of the stream at least: how many more depends on how soon the other car is
      // made and how long the lap lasts on the machine, not on the stream.
      EXPECT_GT(follow[0], 50) << "records received";
      EXPECT_LT(follow[1], 2.0) << "mean position error, m";
      EXPECT_LT(follow[2], 8.0) << "largest position error, m";
      if (report)
        std::cout << "[ position ] " << (p == first.get() ? "creator" : "joiner") << " followed "
                  << follow[0] << " records: mean error " << follow[1] << " m, max " << follow[2]
                  << " m\n";
    }
    if (report)
      std::cout << "[ lap      ] " << (firstWon ? "creator" : "joiner") << " won in "
                << won.value("raceSeconds", 0.0) << " s over " << won.value("odometer", 0.0)
                << " m\n";
  }

  fs::path root_, assets_;
  engine::EmbeddedServer server_;
  std::string address_;
  net_test::RecordingClient observer_;
};

TEST_F(OnlineMatchE2E, TwoPlayersMeetRaceTheMountainLapAndTheFirstAcrossTheLineWins) {
  playMatch("match", "mountains", true);
}

TEST_F(OnlineMatchE2E, KillingAPlayerDuringTheRaceGivesTheOtherTheWin) {
  auto a = race("a", "Saleen", "idle", 21, 60);
  ASSERT_TRUE(waitForRooms(1));
  auto b = race("b", "Saleen", "idle", 22, 60);
  ASSERT_TRUE(waitFor(
      [&] { return a->sent("online_challenge_started") && b->sent("online_challenge_started"); },
      20000ms, pump()));
  b->kill();
  ASSERT_TRUE(a->waitExit(20s, pump())) << "the one who stayed was not told";
  const nlohmann::json s = a->summary();
  EXPECT_EQ(s.value("result", ""), "win") << s.dump();
  EXPECT_TRUE(has(s, "online_game_other_disconnected"));
  EXPECT_TRUE(has(s, "online_game_won"));
  EXPECT_LT(s.value("realSeconds", 99.0), 30);
  EXPECT_TRUE(waitForRooms(0));
}

TEST_F(OnlineMatchE2E, APlayerGoneWhileTheOtherWaitsDecidesNothing) {
  // A peer of the test makes the room and never starts the race; the program joins and waits.
  net_test::RawPeer host;
  ASSERT_TRUE(host.connect(server_.port()));
  host.send(engine::msg::Hello{engine::kProtocolRevision, std::string(velmorine::kOnlineVersion),
                               "Host"});
  host.send(engine::msg::CreateRoom{"Host-mountains", 2, true, true});
  ASSERT_TRUE(waitFor([&] { return onlineRooms() == 1; }, 5000ms,
                      [&] {
                        host.service();
                        observer_.client.service();
                      }));
  auto a = race("a", "Saleen", "idle", 31, 12);
  ASSERT_TRUE(waitFor([&] { return a->log().find("online: own car created") != std::string::npos; },
                      15000ms,
                      [&] {
                        host.service();
                        observer_.client.service();
                      }))
      << a->log();
  host.abandon();  // killed while the other waits

  ASSERT_TRUE(a->waitExit(30s, pump()));
  const nlohmann::json s = a->summary();
  EXPECT_EQ(s.value("result", ""), "unfinished") << s.dump();
  EXPECT_TRUE(has(s, "online_waiting_other_disconnected")) << s.dump();
  for (const char* e :
       {"online_challenge_started", "online_game_won", "online_game_other_disconnected"})
    EXPECT_FALSE(has(s, e)) << e;
  EXPECT_EQ(a->log().find("online: race started"), std::string::npos) << "the car was released";

  // The waiting program itself killed: its room goes with it.
  ASSERT_TRUE(waitForRooms(0));
  auto w = race("w", "Saleen", "idle", 32, 60);
  ASSERT_TRUE(waitForRooms(1));
  w->kill();
  EXPECT_TRUE(waitForRooms(0)) << "the dead player's room stayed";
}

TEST_F(OnlineMatchE2E, TwoPlayersStartingTogetherAlwaysMeet) {
  // Started in the same instant both may find no room and make one each; the one in the newer
  // room moves to the older.
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string tag = "together" + std::to_string(trial);
    auto a = race(tag + "-a", "Saleen", "idle", 41 + trial, 40);
    auto b = race(tag + "-b", "Saleen", "idle", 51 + trial, 40);
    EXPECT_TRUE(waitFor(
        [&] { return a->sent("online_challenge_started") && b->sent("online_challenge_started"); },
        25000ms, pump()))
        << a->log() << "\n---\n"
        << b->log();
    a->kill();
    b->kill();
    EXPECT_TRUE(waitForRooms(0));
  }
}

TEST_F(OnlineMatchE2E, MatchesInARowLeaveNoRoomsOrPlayersBehind) {
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("match " + std::to_string(i));
    // Before the last match the server takes a flood of garbage datagrams.
    if (i == 2) {
      // Sent from a thread while the observer is serviced (a busy machine may take seconds).
      std::atomic<bool> sent{false};
      std::thread garbage([&] {
        net_test::sendRandomDatagrams(server_.port(), 100000, 7);
        sent = true;
      });
      waitFor([&] { return sent.load(); }, 120s, pump());
      garbage.join();
    }
    playMatch("soak" + std::to_string(i), kStraightLap, false);
    EXPECT_TRUE(waitForRooms(0, 5000ms));
  }
  observer_.client.disconnect();
  ASSERT_TRUE(waitFor([&] { return observer_.has("disconnected"); }, 3000ms, pump()));
  ASSERT_TRUE(waitFor([&] { return server_.stats().peers == 0; }, 5000ms));
  EXPECT_EQ(server_.stats().rooms, 0);
}

}  // namespace
}  // namespace online_e2e

namespace online_e2e {
namespace {

// A port of this machine where no server answers (one was free there a moment ago).
std::uint16_t silentPort() {
  engine::EmbeddedServer probe;
  engine::ServerConfig config;
  config.port = 0;
  EXPECT_TRUE(probe.start(config));
  return probe.port();
}

TEST(OnlineRace, WithNoServerTheRaceGivesUpWithOneLineAndStatusOne) {
  const fs::path dir =
      fs::temp_directory_path() / ("velmorine-online-none-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string address = "127.0.0.1:" + std::to_string(silentPort());
  RaceProcess race(dir, {"--mode", "online", "--driver", "idle", "--json", "--max-seconds", "8",
                         "--server", address});
  ASSERT_TRUE(race.waitExit(60s));
  EXPECT_EQ(race.exitCode(), 1);
  const std::string err = readFile(dir / "stderr.txt");
  EXPECT_NE(err.find("no room server answered at " + address), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(race.summary().value("result", ""), "unfinished");
  // Each failed attempt is in the log.
  EXPECT_NE(race.log().find("online: connection attempt 2 to " + address + " failed"),
            std::string::npos)
      << race.log();
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(OnlinePlay, FromTheMenuWithNoServerTheGameServesRoomsItselfAndWaitsInOne) {
  const fs::path dir =
      fs::temp_directory_path() / ("velmorine-online-menu-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The first scene, the showroom, then the online button; the race waits for an opponent.
  std::ofstream(dir / "timeline.ndjson") << "{\"t\":4,\"tap\":\"StartOnlineMode\"}\n"
                                            "{\"t\":14,\"quit\":true}\n";
  RaceProcess play(dir,
                   {"--headless", "--driver", "script:" + (dir / "timeline.ndjson").string(),
                    "--server", "127.0.0.1:" + std::to_string(silentPort())},
                   "play");
  ASSERT_TRUE(play.waitExit(60s));
  EXPECT_EQ(play.exitCode(), 0) << readFile(dir / "stderr.txt");
  EXPECT_TRUE(play.sent("button_StartOnlineMode"));
  EXPECT_NE(play.log().find("connection attempt 1"), std::string::npos) << play.log();
  EXPECT_NE(play.log().find("serving rooms in this process"), std::string::npos) << play.log();
  EXPECT_TRUE(play.sent("online_main_connected"));
  EXPECT_TRUE(play.sent("online_main_room_joined"));
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(OnlinePlay, WithNoServerAnsweringTheGameServesRoomsItself) {
  const fs::path dir =
      fs::temp_directory_path() / ("velmorine-online-play-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::uint16_t port = silentPort();
  RaceProcess play(dir,
                   {"--headless", "--mode", "online", "--max-seconds", "4", "--server",
                    "127.0.0.1:" + std::to_string(port)},
                   "play");
  ASSERT_TRUE(play.waitExit(60s));
  EXPECT_EQ(play.exitCode(), 0) << readFile(dir / "stderr.txt");
  EXPECT_NE(play.log().find("serving rooms in this process"), std::string::npos) << play.log();
  EXPECT_TRUE(play.sent("online_main_connected"));
  EXPECT_TRUE(play.sent("online_main_room_joined"));  // its own room, waiting for an opponent
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace online_e2e
