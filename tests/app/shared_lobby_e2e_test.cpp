// Several room servers, one lobby, end to end: two `velmorine serve --redis` processes over a
// redis-server of the test; `velmorine race --mode online` players on different servers meet
// through the shared lobby and race, and a server killed during matches takes only its own
// rooms' races with it (its players lose the service; the other server's race goes on), its rooms
// leaving the other lobby within a few seconds.
#include <gtest/gtest.h>

#include <set>

#include "engine/net/net_test_support.hpp"
#include "online_support.hpp"
#include "support/redis_server.hpp"
#include "velmorine/online/online_rules.hpp"

namespace online_e2e {
namespace {

using testing_support::RedisServer;

bool has(const nlohmann::json& summary, const std::string& event) {
  for (const auto& e : summary.value("events", nlohmann::json::array()))
    if (e == event) return true;
  return false;
}

class SharedLobbyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RedisServer::available()) GTEST_SKIP() << "redis-server is not installed";
    root_ = fs::temp_directory_path() /
            ("velmorine-shared-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    assets_ = makeOnlineAssets(root_);
    ASSERT_TRUE(redis_.start());
    for (int i = 0; i < 2; ++i) {
      const std::uint16_t port = testing_support::freeUdpPort();
      addresses_[i] = "127.0.0.1:" + std::to_string(port);
      servers_[i] = std::make_unique<RaceProcess>(
          root_ / ("server" + std::to_string(i)),
          std::vector<std::string>{"--port", std::to_string(port), "--redis", redis_.address()},
          "serve");
      ASSERT_TRUE(waitFor(
          [&] { return servers_[i]->log().find("sharing its lobby") != std::string::npos; }, 20s))
          << servers_[i]->log();
    }
    // Watches the lobby from the second server.
    ASSERT_TRUE(observer_.client.connect(std::string(velmorine::kOnlineVersion), addresses_[1]));
    ASSERT_TRUE(waitFor([&] { return observer_.has("connected"); }, 5000ms, pump()));
    observer_.client.joinLobby();
    ASSERT_TRUE(waitFor([&] { return observer_.has("lobby"); }, 5000ms, pump()));
  }
  void TearDown() override {
    if (!HasFailure() && !root_.empty()) fs::remove_all(root_);
  }

  std::function<void()> pump() {
    return [this] { observer_.client.service(); };
  }
  // A player of the straight lap connected to server `server` (the two of a race drive different
  // cars, so one is ahead at the line).
  std::unique_ptr<RaceProcess> race(const std::string& dir, int server, const std::string& car,
                                    const std::string& driver, int seed, int maxSeconds) {
    auto p = std::make_unique<RaceProcess>(
        root_ / dir,
        std::vector<std::string>{"--mode", "online", "--car", car, "--driver", driver, "--server",
                                 addresses_[server], "--json", "--scene", kStraightLap, "--assets",
                                 assets_.string(), "--seed", std::to_string(seed), "--max-seconds",
                                 std::to_string(maxSeconds)});
    EXPECT_TRUE(p->started());
    return p;
  }
  // The names of the rooms the observer's lobby lists (only the test's players make rooms).
  std::set<std::string> listedRooms() const {
    std::set<std::string> names;
    for (const auto& r : observer_.client.roomList()) names.insert(r.name);
    return names;
  }
  bool bothStarted(RaceProcess& a, RaceProcess& b) {
    return waitFor(
        [&] { return a.sent("online_challenge_started") && b.sent("online_challenge_started"); },
        40s, pump());
  }
  // One won and the other lost on its word, nobody lost the service.
  void expectFinishedRace(RaceProcess& a, RaceProcess& b) {
    ASSERT_TRUE(a.waitExit(240s, pump()) && b.waitExit(30s, pump()));
    const nlohmann::json sa = a.summary(), sb = b.summary();
    std::multiset<std::string> results = {sa.value("result", ""), sb.value("result", "")};
    EXPECT_EQ(results, (std::multiset<std::string>{"loss", "win"})) << sa.dump() << sb.dump();
    for (const auto* s : {&sa, &sb}) {
      EXPECT_FALSE(has(*s, "online_game_me_disconnected")) << s->dump();
      EXPECT_FALSE(has(*s, "online_game_other_disconnected")) << s->dump();
    }
  }

  RedisServer redis_;
  fs::path root_, assets_;
  std::string addresses_[2];
  std::unique_ptr<RaceProcess> servers_[2];
  net_test::RecordingClient observer_;
};

TEST_F(SharedLobbyE2E, TwoPlayersOnTwoServersMeetThroughTheSharedLobbyAndRace) {
  auto first = race("first", 0, "Ferrari", "autopilot", 11, 240);
  // The first player's room, on the first server, is listed by the second.
  ASSERT_TRUE(waitFor([&] { return listedRooms().size() == 1; }, 20s, pump())) << first->log();
  auto second = race("second", 1, "Nissan", "autopilot", 12, 240);
  ASSERT_TRUE(bothStarted(*first, *second)) << first->log() << "\n---\n" << second->log();
  // The second player was sent on to the room's server.
  EXPECT_NE(second->log().find("is on " + addresses_[0] + "; moving there"), std::string::npos)
      << second->log();
  expectFinishedRace(*first, *second);
  EXPECT_TRUE(waitFor([&] { return listedRooms().empty(); }, 10s, pump()));
}

TEST_F(SharedLobbyE2E, AKilledServersPlayersLoseTheServiceAndTheOtherServersRaceGoesOn) {
  // A match on the first server (drivers idle: it runs until the server goes)...
  auto a = race("a", 0, "Saleen", "idle", 21, 90);
  ASSERT_TRUE(waitFor([&] { return listedRooms().size() == 1; }, 20s, pump())) << a->log();
  const std::string doomedRoom = *listedRooms().begin();
  auto b = race("b", 0, "Saleen", "idle", 22, 90);
  ASSERT_TRUE(bothStarted(*a, *b)) << a->log() << "\n---\n" << b->log();
  ASSERT_TRUE(waitFor(
      [&] {
        for (const auto& r : observer_.client.roomList())
          if (r.name == doomedRoom) return r.playerCount == 2;
        return false;
      },
      10s, pump()));
  // ...and one on the second (the first server's room is full, so a new room is made there).
  auto c = race("c", 1, "Ferrari", "autopilot", 23, 240);
  ASSERT_TRUE(waitFor([&] { return listedRooms().size() == 2; }, 20s, pump())) << c->log();
  auto d = race("d", 1, "Nissan", "autopilot", 24, 240);
  ASSERT_TRUE(bothStarted(*c, *d)) << c->log() << "\n---\n" << d->log();

  servers_[0]->kill();
  const auto killed = std::chrono::steady_clock::now();
  // Its room leaves the other server's lobby within a few seconds (its lease).
  EXPECT_TRUE(waitFor([&] { return !listedRooms().contains(doomedRoom); }, 10s, pump()))
      << "the dead server's room is still listed";
  // Its players are told, not left hanging: the lost service decides their race.
  for (RaceProcess* p : {a.get(), b.get()}) {
    ASSERT_TRUE(p->waitExit(30s, pump())) << "a player of the dead server hangs\n" << p->log();
    const nlohmann::json s = p->summary();
    EXPECT_EQ(s.value("result", ""), "loss") << s.dump();
    EXPECT_TRUE(has(s, "online_game_me_disconnected")) << s.dump();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 30s);
  // The other server's race goes on to its end.
  expectFinishedRace(*c, *d);
}

}  // namespace
}  // namespace online_e2e
