// The verifier loop: verdicts handed in, a run nobody manages to check rejected after its
// attempts, a failing store survived.
#include "engine/boards/verifier_loop.hpp"

#include <gtest/gtest.h>

#include "engine/platform/log.hpp"
#include "store_fixture.hpp"

using namespace engine;
using boards_test::Backend;
using boards_test::StoreTest;

namespace {

class VerifierTest : public StoreTest {};

const std::string kKey = "0123456789abcdef0123456789abcdef";

// The text after "good:" becomes both rank key and time, so "good:40" is reproduced with 40. A
// replay without that prefix keeps reproduced unset and carries a reason. std::stod throws when no
// number follows the prefix, so a good replay here needs one.
RunVerdict checkByContent(const QueuedRun& run) {
  RunVerdict v;
  v.board = "Saleen/0";
  if (run.run.replay.starts_with("good:")) {
    v.reproduced = true;
    v.rankKey = std::stod(run.run.replay.substr(5));
    v.time = static_cast<float>(v.rankKey);
  } else {
    v.reason = "the replay does not read";
  }
  return v;
}

TEST_P(VerifierTest, VerdictsAreHandedInAndLogged) {
  auto store = open();
  ASSERT_TRUE(store->enqueue({kKey, "Ann", "good:40"}));
  ASSERT_TRUE(store->enqueue({kKey, "Ann", "garbage"}));
  LogCapture log;
  VerifierLoop loop(*store, {.name = "w1", .waitSeconds = 0.1}, checkByContent);
  // step() returns true for the rejected run as well: the result tells that a run was taken, not
  // that it was listed.
  EXPECT_TRUE(loop.step());
  EXPECT_TRUE(loop.step());
  EXPECT_FALSE(loop.step());  // nothing left
  EXPECT_EQ(loop.counters().listed, 1u);
  EXPECT_EQ(loop.counters().rejected, 1u);
  EXPECT_TRUE(log.contains("rejected: the replay does not read")) << "rejections are logged";
  EXPECT_EQ(store->view("Saleen/0", kKey, 5)->entries, 1);
}

TEST_P(VerifierTest, ARunThatKeepsFailingItsCheckIsRejected) {
  auto store = open();
  ASSERT_TRUE(store->enqueue({kKey, "Ann", "good:1"}));
  // Verifiers that take the run and die before their verdict (claims that time out).
  for (int i = 0; i < 3; ++i) {
    // Each claim takes over the same run from the previous claimant, and deliveries counts them:
    // 1, 2, 3.
    auto run = store->claim("crashy" + std::to_string(i), 0, 0.1);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->deliveries, i + 1);
  }
  int checks = 0;
  VerifierLoop loop(*store, {.name = "w", .claimAfterSeconds = 0, .waitSeconds = 0.1},
                    [&](const QueuedRun& r) {
                      ++checks;
                      return checkByContent(r);
                    });
  EXPECT_TRUE(loop.step());
  // The step still returns true, as it settles the run without calling the check.
  EXPECT_EQ(checks, 0);  // not checked a fourth time
  auto done = store->finished(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, RunOutcome::Rejected);
  EXPECT_EQ(done[0].reason, "no verdict after 3 attempts");
}

TEST_P(VerifierTest, AFailingStoreIsReportedOnceAndSurvived) {
  if (GetParam() != Backend::Redis) GTEST_SKIP() << "an outage is a Redis matter";
  auto store = open();
  redis()->stop();
  LogCapture log;
  // The store was opened before the outage, so this loop starts with a store object whose server
  // is gone.
  VerifierLoop loop(*store, {.name = "w", .waitSeconds = 0.1}, checkByContent);
  EXPECT_FALSE(loop.step());
  EXPECT_FALSE(loop.step());
  // Two failed steps give one log line but two counted failures.
  EXPECT_EQ(log.count("verifier w: cannot take a run"), 1);
  EXPECT_EQ(loop.counters().storeFailures, 2u);
  ASSERT_TRUE(redis()->restart());
  // One failed call after the restart is tolerated; the second enqueue runs only if the first
  // returned false.
  ASSERT_TRUE(store->enqueue({kKey, "Ann", "good:3"}) || store->enqueue({kKey, "Ann", "good:3"}));
  // The same loop and store object go on working, with nothing rebuilt after the outage.
  EXPECT_TRUE(loop.step());
  EXPECT_EQ(loop.counters().listed, 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, VerifierTest, ::testing::Values(Backend::Sqlite, Backend::Redis),
                         boards_test::backendName);

}  // namespace
