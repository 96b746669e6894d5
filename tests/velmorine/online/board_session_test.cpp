// The game's leaderboards against a real room server of the test: a won mission goes up under the
// chosen name, the board comes back with the player's rank and the top five, the ghost can be the
// board's best run, and a server that does not answer reads so without ever holding up a frame.
#include "velmorine/online/board_session.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/boards/leaderboard_store.hpp"
#include "engine/net/net_test_support.hpp"
#include "engine/net/room_server.hpp"
#include "engine/platform/data_paths.hpp"
#include "support/redis_server.hpp"
#include "velmorine/driving/replay/content_version.hpp"
#include "velmorine/driving/replay/ghost_car.hpp"
#include "velmorine/online/register_online.hpp"
#include "velmorine/race/race_fixture.hpp"
#include "velmorine/services/player_options.hpp"

namespace velmorine {
namespace {

using namespace std::chrono_literals;

class BoardSessionTest : public testing::RaceFixture {
 protected:
  void SetUp() override {
    RaceFixture::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("velmorine-board-session-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::DataPaths::setDataDir(
        dir_);  // best runs other races left in the default one are not this player's
    std::string error;
    serverStore_ = engine::openSqliteLeaderboard((dir_ / "boards.db").string(), error);
    verifierStore_ = engine::openSqliteLeaderboard((dir_ / "boards.db").string(), error);
    ASSERT_TRUE(serverStore_ && verifierStore_) << error;
    PlayerOptions::setBoardsEnabled(true);
    ASSERT_EQ(PlayerOptions::setPlayerName("Ann"), "");
  }
  void TearDown() override {
    BoardSession::shutdown();
    server_.stop();
    engine::Settings::clearOverrides();
    std::filesystem::remove_all(dir_);
    RaceFixture::TearDown();
  }
  void startServer() {
    engine::ServerConfig config = net_test::testServerConfig();
    config.boards = serverStore_.get();
    ASSERT_TRUE(server_.start(config));
    engine::Settings::setOverride("server", "127.0.0.1:" + std::to_string(server_.port()));
  }
  // Frames until `done`, for at most `limit` of real time; the longest frame is noted.
  bool framesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const auto before = std::chrono::steady_clock::now();
      engine::Engine::instance().runFrame();
      longestFrame_ = std::max(longestFrame_, std::chrono::steady_clock::now() - before);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // A won run of Saleen's first mission, with a ghost path.
  static Replay win() {
    Replay r;
    r.header.contentVersion = contentVersion();
    r.header.car = "Saleen";
    r.header.level = 0;
    r.header.gameType = static_cast<int>(GameManager::GameType::NONE);
    r.header.random.words = {1, 2, 3, 4};
    r.header.result = "win";
    r.header.stars = 3;
    r.header.timerTime = 41.5f;
    r.frames.resize(5);
    for (int i = 0; i < 20; ++i)
      r.poses.push_back({i * 0.1f, {float(i), 0.5f, 2.0f * float(i)}, engine::Quat{}});
    return r;
  }
  // The verifier's part: the queued run is listed as checked.
  void listQueuedRun() {
    auto run = verifierStore_->claim("test", 60, 1);
    ASSERT_TRUE(run);
    engine::RunVerdict v;
    v.reproduced = true;
    v.board = "Saleen/0";
    v.stars = 3;
    v.time = 41.5f;
    v.rankKey = 1e5f - v.time;
    ASSERT_EQ(verifierStore_->finish(*run, v, "test"), engine::RunOutcome::Listed);
  }

  std::filesystem::path dir_;
  std::unique_ptr<engine::LeaderboardStore> serverStore_, verifierStore_;
  engine::EmbeddedServer server_;
  std::chrono::steady_clock::duration longestFrame_{};
};

TEST_F(BoardSessionTest, AWonMissionGoesUpAndTheBoardShowsTheRankTheTopAndTheGhost) {
  startServer();
  BoardSession& session = BoardSession::start();
  session.submit(win());
  ASSERT_TRUE(framesUntil([&] { return session.submission() == "YOUR RUN IS BEING CHECKED"; }))
      << session.submission();
  listQueuedRun();

  PlayerOptions::setGhostFromBoard(true);
  session.ask("Saleen/0");
  EXPECT_EQ(session.view("Saleen/0").state, BoardView::State::Asking);
  ASSERT_TRUE(framesUntil([&] {
    return session.view("Saleen/0").state == BoardView::State::Answered &&
           !session.boardGhost("Saleen", 0).empty();
  }));
  const BoardView& view = session.view("Saleen/0");
  EXPECT_EQ(view.entries, 1u);
  ASSERT_TRUE(view.own);
  EXPECT_EQ(view.own->rank, 1u);
  EXPECT_EQ(boardText(view, true), "LEADERBOARD: YOU ARE #1 OF 1\n1  Ann  0:41.5 LEFT  ***");
  EXPECT_EQ(session.submission(), "YOUR RUN IS ON THE BOARD");

  // The ghost of the mission is the board's run, not the player's own (there is none).
  registerOnlineComponents();
  startMission("Saleen", 0);
  engine::GameObject* car = engine::GameObject::create("Car");
  GhostCar* ghost = GhostCar::attachBest(*car);
  ASSERT_NE(ghost, nullptr);
  ASSERT_EQ(ghost->poses().size(), win().poses.size());
  EXPECT_LE((ghost->poses().back().position - win().poses.back().position).length(), 0.01f);
  PlayerOptions::setGhostFromBoard(false);
  EXPECT_EQ(GhostCar::attachBest(*car), nullptr);
}

TEST_F(BoardSessionTest, NoServerAnsweringReadsSoAndNoFrameWaitsForIt) {
  engine::Settings::setOverride("server",
                                "127.0.0.1:" + std::to_string(testing_support::freeUdpPort()));
  BoardSession& session = BoardSession::start();
  session.ask("Saleen/0");
  ASSERT_TRUE(
      framesUntil([&] { return session.view("Saleen/0").state == BoardView::State::NoServer; },
                  std::chrono::milliseconds(int(BoardSession::kAnswerSeconds * 1000) + 3000)));
  EXPECT_EQ(boardText(session.view("Saleen/0"), true), "LEADERBOARD: NO SERVER ANSWERED");
  EXPECT_LT(longestFrame_, 100ms);
  session.submit(win());
  EXPECT_NE(session.submission(), "");  // sent into the void, or said so: never a hang

  PlayerOptions::setBoardsEnabled(false);
  session.ask("Saleen/1");
  EXPECT_EQ(boardText(session.view("Saleen/1"), true), "LEADERBOARD OFF (SEE OPTIONS)");
}

TEST(BoardText, EmptyAndForeignBoards) {
  BoardView view;
  view.state = BoardView::State::Answered;
  EXPECT_EQ(boardText(view, false), "LEADERBOARD: NO TIMES YET");
  view.entries = 7;
  view.top = {{1, "Bob", 65.25f, 3}, {2, "bad\nname", 70, 200}};
  EXPECT_EQ(boardText(view, false),
            "LEADERBOARD: 7 TIMES, NONE OF YOURS YET\n1  Bob  1:05.3  ***\n2  ?  1:10.0  ***");
}

}  // namespace
}  // namespace velmorine
