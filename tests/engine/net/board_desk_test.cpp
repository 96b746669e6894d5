// The room server's leaderboard desk through a real server and the board client: runs go up in
// pieces and into the queue, boards and listed runs come back, and the limits hold (no store,
// bad names, too many uploads, pieces out of order, an unreachable server).
#include "engine/net/board_client.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/net/room_server.hpp"
#include "net_test_support.hpp"

using namespace engine;
using namespace std::chrono_literals;
using net_test::pumpUntil;

namespace {

// Player keys in these tests are 32 characters of lower-case hex. The refusal test uses a key of
// the same length with other characters, so there it is the content that is refused.
const std::string kAnn = "0123456789abcdef0123456789abcdef";

// Repeatable binary data: byte i is the low byte of i * 7919, so byte 1 is 239. The multiplier is
// odd, so 256 bytes in a row take every value, zero included, and a transfer that stopped at a
// zero byte would be noticed.
std::string runBytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7919) & 0xff);
  return s;
}

// Runs a real server and a client over loopback with a temporary database. The database is opened
// twice: the server works through serverStore_, while the test uses store_ to look into the queue
// and to play the part of whatever judges queued runs.
class BoardDeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velmorine-desk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::string error;
    serverStore_ = openSqliteLeaderboard(dir_ + "/boards.db", error);
    store_ = openSqliteLeaderboard(dir_ + "/boards.db", error);
    ASSERT_TRUE(serverStore_ && store_) << error;
  }
  void TearDown() override {
    // The server has to stop before its database directory is removed from under it.
    server_.stop();
    std::filesystem::remove_all(dir_);
  }

  void start(bool withBoards, BoardLimits limits = {}) {
    ServerConfig config = net_test::testServerConfig();
    config.boards = withBoards ? serverStore_.get() : nullptr;
    config.boardLimits = limits;
    ASSERT_TRUE(server_.start(config));
    // The callbacks are set before connecting, so no answer can arrive without a handler. They
    // only append, and tests that look for a fresh receipt clear the list first.
    client_.onReceipt = [this](const msg::RunReceipt& r) { receipts_.push_back(r); };
    client_.onBoard = [this](const msg::BoardReply& b) { boards_.push_back(b); };
    client_.onRun = [this](const FetchedRun& f) { runs_.push_back(f); };
    ASSERT_TRUE(client_.connect("v1.2", address()));
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds t = 5000ms) {
    return pumpUntil([&] { client_.service(); }, done, t);
  }
  // Lists the queued run with `key` at the head of the queue on board B/0.
  void listNext(double key) {
    // This claims whatever the queue hands out, so a caller must wait for the receipt of its
    // upload first and leave no other run pending.
    auto run = store_->claim("v", 60, 1);
    ASSERT_TRUE(run);
    RunVerdict v;
    v.reproduced = true;
    v.board = "B/0";
    v.rankKey = v.time = static_cast<float>(key);
    v.stars = 2;
    ASSERT_EQ(store_->finish(*run, v, "v"), RunOutcome::Listed);
  }

  std::string dir_;
  // The server gets a raw pointer to serverStore_. Members are destroyed in reverse order, so
  // declaring the stores before server_ keeps them alive longer than it.
  std::unique_ptr<LeaderboardStore> serverStore_, store_;
  EmbeddedServer server_;
  BoardClient client_;
  std::vector<msg::RunReceipt> receipts_;
  std::vector<msg::BoardReply> boards_;
  std::vector<FetchedRun> runs_;
};

TEST_F(BoardDeskTest, ARunGoesUpInPiecesAndComesBackFromItsBoard) {
  start(true);
  // Three full pieces and a short one of 123 bytes, so both the joining of pieces and the
  // odd-sized end are covered.
  const std::string run = runBytes(3 * kRunPieceBytes + 123);
  client_.submitRun(kAnn, "Ann", run);  // sent once the server has welcomed the client
  ASSERT_TRUE(pump([&] { return !receipts_.empty(); }));
  EXPECT_EQ(receipts_[0].code, 0) << receipts_[0].message;
  EXPECT_FALSE(client_.busy());
  auto queued = store_->claim("v", 60, 1);
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->run.replay, run);
  EXPECT_EQ(queued->run.playerName, "Ann");
  EXPECT_EQ(queued->run.playerKey, kAnn);
  RunVerdict v;
  v.reproduced = true;
  v.board = "B/0";
  v.rankKey = 50;
  v.time = 50;
  v.stars = 3;
  // The board is empty until a verdict is stored; a receipt only means that the run was queued.
  ASSERT_EQ(store_->finish(*queued, v, "v"), RunOutcome::Listed);

  client_.queryBoard("B/0", kAnn, 5);
  client_.fetchRun("B/0", 1);
  client_.fetchRun("B/0", 2);
  ASSERT_TRUE(pump([&] { return !boards_.empty() && runs_.size() == 2; }));
  EXPECT_EQ(boards_[0].code, 0);
  EXPECT_EQ(boards_[0].entries, 1u);
  ASSERT_EQ(boards_[0].top.size(), 1u);
  EXPECT_EQ(boards_[0].top[0].playerName, "Ann");
  EXPECT_EQ(boards_[0].top[0].stars, 3);
  // own is optional, so it is asserted before it is read.
  ASSERT_TRUE(boards_[0].own);
  EXPECT_EQ(boards_[0].own->rank, 1u);
  EXPECT_EQ(runs_[0].code, 0);
  EXPECT_EQ(runs_[0].bytes, run);
  EXPECT_EQ(runs_[1].code, 0);  // no second entry: empty, not an error
  EXPECT_TRUE(runs_[1].bytes.empty());
  EXPECT_EQ(server_.stats().boards.runsQueued, 1u);
}

TEST_F(BoardDeskTest, RefusalsSayWhyAndKeepNothing) {
  // With a burst of 1 and no refill, one accepted upload uses up the allowance. The four refusals
  // below come first and the next valid upload still gets through, so a refused name or key must
  // not count against the limit.
  start(true, {.uploadsPerMinute = 0, .uploadBurst = 1});
  struct Case {
    std::string key, name;
    std::string reason;
  };
  const Case cases[] = {
      {kAnn, "", "the name is empty"},
      {kAnn, "Ann  Lee", "the name has two spaces in a row"},
      {kAnn, "Ann;DROP", "the name may hold only letters, digits, spaces, '-', '_' and '.'"},
      {std::string(32, 'Z'), "Ann", "the player key is not valid"},
  };
  for (const Case& c : cases) {
    receipts_.clear();
    client_.submitRun(c.key, c.name, runBytes(2 * kRunPieceBytes));
    ASSERT_TRUE(pump([&] { return !receipts_.empty(); })) << c.reason;
    EXPECT_EQ(receipts_[0].code, netcode::kBadRequest);
    EXPECT_EQ(receipts_[0].message, c.reason);
  }
  // pending() may come back empty; -1 stands in for that, so a failed read cannot pass as an empty
  // queue.
  EXPECT_EQ(store_->pending().value_or(-1), 0);
  // One upload a peer in the burst, and none refills: the second is refused, and its remaining
  // pieces are let go quietly (one answer each, the connection kept).
  receipts_.clear();
  client_.submitRun(kAnn, "Ann", runBytes(3 * kRunPieceBytes));
  client_.submitRun(kAnn, "Ann", runBytes(3 * kRunPieceBytes));
  ASSERT_TRUE(pump([&] { return receipts_.size() == 2; }));
  // The condition is never true, so this just services the client for 200 ms to give an unwanted
  // third receipt time to show up.
  pump([] { return false; }, 200ms);
  ASSERT_EQ(receipts_.size(), 2u);
  EXPECT_EQ(receipts_[0].code, 0);
  EXPECT_EQ(receipts_[1].message, "too many runs submitted; try again later");
  EXPECT_TRUE(client_.connected());
  EXPECT_EQ(store_->pending().value_or(-1), 1);
}

TEST_F(BoardDeskTest, PiecesOutOfOrderVoidTheUpload) {
  start(true);
  // A raw peer sends the second half of a run it never started.
  net_test::RawPeer raw;
  ASSERT_TRUE(raw.connect(server_.port()));
  raw.send(msg::Hello{kProtocolRevision, "v1.2", "raw"});
  // The run is declared as 100 bytes and this piece starts at offset 50. It is sent by a raw peer
  // so that the first half can be left out.
  raw.send(msg::SubmitRun{kAnn, "Ann", 100, 50, std::vector<std::uint8_t>(50, 1)});
  ASSERT_TRUE(
      pumpUntil([&] { raw.service(); }, [&] { return raw.last<msg::RunReceipt>() != nullptr; }));
  EXPECT_EQ(raw.last<msg::RunReceipt>()->message, "a piece out of order");
  EXPECT_EQ(store_->pending().value_or(-1), 0);
}

TEST_F(BoardDeskTest, AServerWithoutBoardsSaysSo) {
  start(false);
  client_.submitRun(kAnn, "Ann", runBytes(20000));
  client_.queryBoard("B/0", kAnn, 5);
  ASSERT_TRUE(pump([&] { return !receipts_.empty() && !boards_.empty(); }));
  EXPECT_EQ(receipts_[0].code, netcode::kNotAllowed);
  EXPECT_EQ(receipts_[0].message, "this server keeps no leaderboards");
  // The upload gets a single refusal, not one for each piece.
  EXPECT_EQ(receipts_.size(), 1u);
  EXPECT_EQ(boards_[0].code, netcode::kNotAllowed);
}

TEST_F(BoardDeskTest, BoardsRankAndTheAskingPlayerIsFound) {
  start(true);
  const std::string keys[] = {std::string(32, '1'), std::string(32, '2'), kAnn};
  for (int i = 0; i < 3; ++i) {
    receipts_.clear();
    client_.submitRun(keys[i], "P" + std::to_string(i), "run" + std::to_string(i));
    ASSERT_TRUE(pump([&] { return !receipts_.empty(); }));
    // The keys are 30, 20 and 10 and the lowest ranks first, so P2 leads and P0 comes third. The
    // query below asks for only two entries, which shows that the asking player's own rank is
    // found outside the top list.
    listNext(10.0 * (3 - i));  // the later, the better
  }
  client_.queryBoard("B/0", std::string(32, '1'), 2);
  client_.queryBoard("bad board!", "", 2);
  ASSERT_TRUE(pump([&] { return boards_.size() == 2; }));
  ASSERT_EQ(boards_[0].top.size(), 2u);
  EXPECT_EQ(boards_[0].top[0].playerName, "P2");
  EXPECT_EQ(boards_[0].top[1].playerName, "P1");
  ASSERT_TRUE(boards_[0].own);
  EXPECT_EQ(boards_[0].own->rank, 3u);
  EXPECT_EQ(boards_[0].own->playerName, "P0");
  EXPECT_EQ(boards_[1].code, netcode::kBadRequest);
}

TEST(BoardClient, AnUnreachableServerFailsEveryRequest) {
  BoardClient client;
  std::vector<msg::RunReceipt> receipts;
  std::vector<msg::BoardReply> boards;
  client.onReceipt = [&](const msg::RunReceipt& r) { receipts.push_back(r); };
  client.onBoard = [&](const msg::BoardReply& b) { boards.push_back(b); };
  // connect() only starts the attempt here, so it succeeds. The failure turns up later through
  // service(), which must then answer the waiting requests, or their callers would wait for ever.
  ASSERT_TRUE(client.connect("v1.2", "127.0.0.1:9"));  // nobody answers there
  client.submitRun(kAnn, "Ann", "run");
  client.queryBoard("B/0", kAnn, 5);
  ASSERT_TRUE(pumpUntil([&] { client.service(); },
                        [&] { return !receipts.empty() && !boards.empty(); }, 6000ms));
  EXPECT_NE(receipts[0].code, 0);
  EXPECT_EQ(client.failure(), "no leaderboard server answers at 127.0.0.1:9");
  EXPECT_FALSE(client.busy());
  // A malformed address is refused at once, without any servicing, and its message replaces the
  // earlier failure.
  EXPECT_FALSE(client.connect("v1.2", "nowhere"));
  EXPECT_EQ(client.failure(), "bad server address \"nowhere\" (expected host:port)");
}

}  // namespace
