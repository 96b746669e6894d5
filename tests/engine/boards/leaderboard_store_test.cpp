// Both leaderboard stores keep the same behaviour: the queue with claims that time out, one entry
// per player with the best run, ranks, replays kept for download, rejected runs never listed.
#include "engine/boards/leaderboard_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store_fixture.hpp"

using namespace engine;
using boards_test::Backend;
using boards_test::StoreTest;

namespace {

// Keys have 32 lowercase hex digits. Their order matters as well: Cid's sorts below Bob's, which
// decides the tie in the ranking test.
const std::string kAnn = "0123456789abcdef0123456789abcdef";
const std::string kBob = "fedcba9876543210fedcba9876543210";
const std::string kCid = "00000000000000000000000000000001";

// The key doubles as the time, so a test can tell from a listed time which run is on the board.
RunVerdict reproduced(const std::string& board, double key, int stars = 3) {
  RunVerdict v;
  v.reproduced = true;
  v.board = board;
  v.rankKey = key;
  v.time = static_cast<float>(key);
  v.stars = stars;
  return v;
}

// Files a run and has `verifier` decide it with `verdict`.
RunOutcome submit(LeaderboardStore& store, const std::string& key, const std::string& name,
                  const std::string& replay, const RunVerdict& verdict) {
  // The queue must hold no other waiting run at this point, because a claim hands out the oldest
  // one. The comparison of ids below catches a leftover.
  auto id = store.enqueue({key, name, replay});
  EXPECT_TRUE(id) << store.error();
  auto run = store.claim("v1", 60, 1);
  EXPECT_TRUE(run) << store.error();
  // There is no run to finish here. None of the callers expects AlreadyFinished, so their own
  // check fails as well and points to the place.
  if (!run) return RunOutcome::AlreadyFinished;
  EXPECT_EQ(run->id, *id);
  auto outcome = store.finish(*run, verdict, "v1");
  EXPECT_TRUE(outcome) << store.error();
  return outcome.value_or(RunOutcome::AlreadyFinished);
}

TEST_P(StoreTest, ARunGoesThroughTheQueueOntoItsBoard) {
  auto store = open();
  // The length 11 covers the eight letters and the bytes 0, 1 and 0xff. A store that cut the
  // replay at a zero byte or treated it as text would not give the same 5011 bytes back.
  const std::string replay = std::string("VMREPLAY\0\x01\xff", 11) + std::string(5000, 'x');
  ASSERT_TRUE(store->enqueue({kAnn, "Ann", replay}));
  // A failed call turns into -1, which no real count can equal.
  EXPECT_EQ(store->pending().value_or(-1), 1);
  auto run = store->claim("v1", 60, 1);
  ASSERT_TRUE(run) << store->error();
  EXPECT_EQ(run->run.playerKey, kAnn);
  EXPECT_EQ(run->run.playerName, "Ann");
  EXPECT_EQ(run->run.replay, replay);
  EXPECT_EQ(run->deliveries, 1);
  // Taken: nobody else gets it while its claim is fresh.
  auto other = open();
  EXPECT_FALSE(other->claim("v2", 60, 0.1));
  // An empty error tells "nothing to claim" apart from a store that failed; both return no run.
  EXPECT_EQ(other->error(), "");
  EXPECT_EQ(store->finish(*run, reproduced("Saleen/0", 42.5), "v1"), RunOutcome::Listed);
  EXPECT_EQ(store->pending().value_or(-1), 0);

  // Read through the second store object, so the result must have reached the shared storage and
  // not just the memory of the one that finished the run.
  auto view = other->view("Saleen/0", kAnn, 5);
  ASSERT_TRUE(view) << other->error();
  EXPECT_EQ(view->entries, 1);
  ASSERT_EQ(view->top.size(), 1u);
  EXPECT_EQ(view->top[0].playerName, "Ann");
  EXPECT_EQ(view->top[0].rank, 1);
  EXPECT_FLOAT_EQ(view->top[0].time, 42.5f);
  EXPECT_EQ(view->top[0].stars, 3);
  ASSERT_TRUE(view->own);
  EXPECT_EQ(view->own->rank, 1);
  EXPECT_EQ(other->replay("Saleen/0", 1).value_or(""), replay);
  // The board has one entry, so rank 2 gives no replay, and that is not an error either.
  EXPECT_FALSE(other->replay("Saleen/0", 2));
  EXPECT_EQ(other->error(), "");
  auto done = other->finished(10);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, RunOutcome::Listed);
  EXPECT_EQ(done[0].verifier, "v1");
  EXPECT_EQ(done[0].board, "Saleen/0");
}

// The keys go 50, 55, 45: the first is listed, the second leaves the entry alone and the third
// replaces it. Name and replay change together with the time, so the download always belongs to
// the run shown.
TEST_P(StoreTest, OneEntryPerPlayerWithTheBestRun) {
  auto store = open();
  EXPECT_EQ(submit(*store, kAnn, "Ann", "first", reproduced("Saleen/1", 50)), RunOutcome::Listed);
  EXPECT_EQ(submit(*store, kAnn, "Ann", "worse", reproduced("Saleen/1", 55)),
            RunOutcome::NotBetter);
  EXPECT_EQ(submit(*store, kAnn, "Ann the 2nd", "better", reproduced("Saleen/1", 45)),
            RunOutcome::Listed);
  // The same player on another board is another entry.
  EXPECT_EQ(submit(*store, kAnn, "Ann", "elsewhere", reproduced("Saleen/2", 99)),
            RunOutcome::Listed);
  auto view = store->view("Saleen/1", kAnn, 5);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->entries, 1);
  ASSERT_EQ(view->top.size(), 1u);
  EXPECT_EQ(view->top[0].playerName, "Ann the 2nd");
  EXPECT_FLOAT_EQ(view->top[0].time, 45);
  EXPECT_EQ(store->replay("Saleen/1", 1).value_or(""), "better");
}

TEST_P(StoreTest, RanksTopAndOwnEntry) {
  auto store = open();
  // Keys: lower is better; Bob and Cid tie and are ordered by player key (Cid's is lower).
  EXPECT_EQ(submit(*store, kAnn, "Ann", "a", reproduced("B/0", 30)), RunOutcome::Listed);
  EXPECT_EQ(submit(*store, kBob, "Bob", "b", reproduced("B/0", 20)), RunOutcome::Listed);
  EXPECT_EQ(submit(*store, kCid, "Cid", "c", reproduced("B/0", 20)), RunOutcome::Listed);
  // Only two of the three entries are asked for: Cid is first, Bob second, and Ann with 30 is
  // third. The count of entries still covers the whole board.
  auto view = store->view("B/0", kAnn, 2);
  ASSERT_TRUE(view) << store->error();
  EXPECT_EQ(view->entries, 3);
  ASSERT_EQ(view->top.size(), 2u);
  EXPECT_EQ(view->top[0].playerName, "Cid");
  EXPECT_EQ(view->top[1].playerName, "Bob");
  EXPECT_EQ(view->top[1].rank, 2);
  ASSERT_TRUE(view->own);  // outside the top two, still known
  EXPECT_EQ(view->own->rank, 3);
  EXPECT_EQ(view->own->playerName, "Ann");
  EXPECT_EQ(store->replay("B/0", 3).value_or(""), "a");

  // A well-formed key without a run gets the board but no entry of its own.
  auto stranger = store->view("B/0", std::string(32, 'e'), 5);
  ASSERT_TRUE(stranger);
  EXPECT_FALSE(stranger->own);
  // A board nobody has driven on is an empty view, not a failure.
  auto empty = store->view("Nobody/0", kAnn, 5);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->entries, 0);
  EXPECT_TRUE(empty->top.empty());
}

TEST_P(StoreTest, RejectedRunsAreRecordedWithTheirReasonAndNeverListed) {
  auto store = open();
  // A verdict that is not marked as reproduced leads to Rejected. The board is filled in all the
  // same, so a store that listed the run would show it in the view below.
  RunVerdict rejected;
  rejected.board = "Saleen/0";
  rejected.reason = "the playback diverged: frame 12";
  EXPECT_EQ(submit(*store, kBob, "Bob", "junk", rejected), RunOutcome::Rejected);
  auto view = store->view("Saleen/0", kBob, 5);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->entries, 0);
  EXPECT_FALSE(view->own);
  EXPECT_FALSE(store->replay("Saleen/0", 1));
  auto done = store->finished(5);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, RunOutcome::Rejected);
  EXPECT_EQ(done[0].reason, "the playback diverged: frame 12");
  EXPECT_EQ(done[0].playerName, "Bob");
}

// The limit passed by the claiming side decides when an older claim is stale. The first claim was
// made with 60, yet after 0.6 s a second verifier with a limit of 0.5 may take the run over, and
// the delivery count rises to 2.
TEST_P(StoreTest, AStalledClaimIsTakenOverAndTheRunDecidedOnce) {
  auto a = open(), b = open();
  ASSERT_TRUE(a->enqueue({kAnn, "Ann", "run"}));
  auto first = a->claim("dead", 60, 1);
  ASSERT_TRUE(first);
  EXPECT_FALSE(b->claim("alive", 0.5, 0.1));  // still fresh
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  auto second = b->claim("alive", 0.5, 0.1);
  ASSERT_TRUE(second) << b->error();
  EXPECT_EQ(second->id, first->id);
  EXPECT_EQ(second->deliveries, 2);
  EXPECT_EQ(second->run.replay, "run");
  EXPECT_EQ(b->finish(*second, reproduced("Saleen/0", 10), "alive"), RunOutcome::Listed);
  // The first verifier comes back late with its verdict: the run is decided already.
  EXPECT_EQ(a->finish(*first, reproduced("Saleen/0", 5), "dead"), RunOutcome::AlreadyFinished);
  auto view = a->view("Saleen/0", kAnn, 5);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->top.size(), 1u);
  EXPECT_FLOAT_EQ(view->top[0].time, 10);
  auto done = a->finished(10);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].verifier, "alive");
  EXPECT_EQ(a->pending().value_or(-1), 0);
}

TEST_P(StoreTest, RunsAreHandedOutOldestFirstAndWaitedFor) {
  auto store = open();
  for (const char* r : {"r1", "r2", "r3"}) ASSERT_TRUE(store->enqueue({kAnn, "Ann", r}));
  // These runs are claimed and never finished. With a limit of 60 they stay taken, so the waiting
  // claim further down finds nothing until the late run is filed.
  for (const char* r : {"r1", "r2", "r3"}) {
    auto run = store->claim("v", 60, 0.1);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->run.replay, r);
  }
  // An empty queue: a claim waits for a run filed meanwhile.
  auto waiter = open();
  // The filing thread opens a store of its own instead of sharing the one that is blocked in its
  // claim. It files after 0.2 s, well within the 3 s the claim may wait.
  std::thread filer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto s = open();
    s->enqueue({kBob, "Bob", "late"});
  });
  auto late = waiter->claim("v", 60, 3);
  // Joined before the ASSERT, which returns from the test on failure: destroying a thread that is
  // still joinable ends the whole process.
  filer.join();
  ASSERT_TRUE(late) << waiter->error();
  EXPECT_EQ(late->run.replay, "late");
}

TEST_P(StoreTest, VerifierLeases) {
  auto store = open();
  EXPECT_EQ(store->liveVerifiers().value_or(-1), 0);
  EXPECT_TRUE(store->heartbeat("w1", 0.3));
  EXPECT_TRUE(store->heartbeat("w2", 30));
  EXPECT_EQ(store->liveVerifiers().value_or(-1), 2);
  // After 0.4 s the lease of 0.3 s has run out and the one of 30 s has not, so one verifier is
  // left.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(store->liveVerifiers().value_or(-1), 1);
}

// Runs each StoreTest case above once for SQLite and once for Redis.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Redis),
                         boards_test::backendName);

// Redis only: what the boards hold survives a restart of a Redis with persistence on; a store
// whose Redis is down says so and works again once it is back.
class RedisStoreTest : public StoreTest {};

TEST_P(RedisStoreTest, BoardsSurviveARestartAndAnOutageIsAnError) {
  auto store = open();
  EXPECT_EQ(submit(*store, kAnn, "Ann", "kept", reproduced("Saleen/4", 12)), RunOutcome::Listed);
  // Filed but not claimed, so the restart has to preserve a waiting run as well as a listed one.
  ASSERT_TRUE(store->enqueue({kBob, "Bob", "queued"}));
  redis()->stop();
  // A missing view means failure here, unlike the empty view of an unknown board, and the error
  // names the server.
  EXPECT_FALSE(store->view("Saleen/4", kAnn, 5));
  EXPECT_NE(store->error().find("redis 127.0.0.1:"), std::string::npos) << store->error();
  EXPECT_FALSE(store->enqueue({kBob, "Bob", "lost?"}));
  EXPECT_FALSE(store->claim("v", 60, 0.1));
  EXPECT_FALSE(store->error().empty());
  ASSERT_TRUE(redis()->restart());
  auto view = store->view("Saleen/4", kAnn, 5);
  if (!view) view = store->view("Saleen/4", kAnn, 5);  // the first call may meet the old socket
  ASSERT_TRUE(view) << store->error();
  ASSERT_EQ(view->top.size(), 1u);
  EXPECT_EQ(view->top[0].playerName, "Ann");
  EXPECT_EQ(store->replay("Saleen/4", 1).value_or(""), "kept");
  auto run = store->claim("v", 60, 0.5);
  ASSERT_TRUE(run) << store->error();  // the queued run is still there, and only that one
  EXPECT_EQ(run->run.replay, "queued");
  // A claimed run stays pending until it is finished. The count of 1 also shows that the run
  // refused during the outage was not queued.
  EXPECT_EQ(store->pending().value_or(-1), 1);
}

// A separate instantiation, because this test stops and restarts its server, which only the Redis
// backend has.
INSTANTIATE_TEST_SUITE_P(Stores, RedisStoreTest, ::testing::Values(Backend::Redis),
                         boards_test::backendName);

TEST(SqliteStore, AFileThatIsNotALeaderboardIsRefused) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char pattern[] = "/tmp/velmorine-boards-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string file = std::string(pattern) + "/boards.db";
  {
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("this is not a database, and it is long enough to have a header of sorts", f);
    std::fclose(f);
  }
  std::string error;
  EXPECT_FALSE(openSqliteLeaderboard(file, error));
  EXPECT_NE(error.find(file), std::string::npos) << error;
  // The parent directories do not exist, and opening the store is expected to fail instead of
  // creating them.
  EXPECT_FALSE(openSqliteLeaderboard(std::string(pattern) + "/missing/dir/boards.db", error));
  std::filesystem::remove_all(pattern);
}

}  // namespace
