// Checking submitted runs: a real mission's replay is reproduced and ranked; one that claims
// another result, stars or clock, one from another scene or mode, and bytes that are no replay
// are rejected with their reason; checks in a row keep nothing of each other.
#include "velmorine/online/mission_boards.hpp"

#include <gtest/gtest.h>

#include "engine/boards/board_names.hpp"
#include "velmorine/driving/autopilot/mission_fixture.hpp"
#include "velmorine/driving/replay/replay_file.hpp"

namespace velmorine {
namespace {

class MissionBoardsTest : public ::testing::Test {
 protected:
  // Two real wins: a checkpoint mission (the clock counts down) and a race (it counts up).
  static void SetUpTestSuite() {
    checkpoints_ = new RaceRun(testing::runMission("Saleen", 0, "autopilot"));
    race_ = new RaceRun(testing::runMission("Saleen", 3, "autopilot"));
  }
  static void TearDownTestSuite() {
    delete checkpoints_;
    delete race_;
  }
  void SetUp() override {
    ASSERT_EQ(checkpoints_->summary.result, "win");
    ASSERT_EQ(race_->summary.result, "win");
  }
  static std::string bytes(const Replay& r) { return encodeReplay(r); }

  static RaceRun* checkpoints_;
  static RaceRun* race_;
};
RaceRun* MissionBoardsTest::checkpoints_ = nullptr;
RaceRun* MissionBoardsTest::race_ = nullptr;

TEST_F(MissionBoardsTest, RealWinsAreReproducedAndRankedOneAfterAnother) {
  for (int round = 0; round < 2; ++round) {
    const engine::RunVerdict a = checkRun(bytes(checkpoints_->replay));
    EXPECT_TRUE(a.reproduced) << a.reason;
    EXPECT_EQ(a.board, "Saleen/0");
    EXPECT_EQ(a.time, checkpoints_->summary.timerTime);
    EXPECT_EQ(a.stars, checkpoints_->summary.stars);
    const engine::RunVerdict b = checkRun(bytes(race_->replay));
    EXPECT_TRUE(b.reproduced) << b.reason;
    EXPECT_EQ(b.board, "Saleen/3");
    EXPECT_EQ(b.time, race_->summary.timerTime);
  }
}

TEST_F(MissionBoardsTest, ClaimsThatThePlaybackDoesNotBearOutAreRejected) {
  struct Case {
    const char* what;
    void (*edit)(Replay&);
    const char* reason;
  };
  const Case cases[] = {
      {"a better clock", [](Replay& r) { r.header.timerTime += 0.5f; }, "the clock ends at"},
      {"other stars", [](Replay& r) { r.header.stars = r.header.stars == 3 ? 2 : 3; },
       "stars, the"},
      {"a loss", [](Replay& r) { r.header.result = "loss"; }, "the run is not a win"},
      {"other controls",
       [](Replay& r) {
         for (std::size_t i = r.frames.size() / 3; i < r.frames.size(); ++i)
           r.frames[i].controls.forward = 0;
       },
       ""},
      {"a test track", [](Replay& r) { r.header.scene = "test_track"; },
       "the run was not driven on the mission's scene"},
      {"a free drive", [](Replay& r) { r.header.gameType = 1; }, "only missions have boards"},
      {"an unknown car", [](Replay& r) { r.header.car = "Trabant"; },
       "no mission 0 of car Trabant"},
      {"other content", [](Replay& r) { r.header.contentVersion ^= 1; },
       "the replay was recorded with other game content"},
  };
  for (const Case& c : cases) {
    Replay r = checkpoints_->replay;
    c.edit(r);
    const engine::RunVerdict v = checkRun(bytes(r));
    EXPECT_FALSE(v.reproduced) << c.what;
    EXPECT_FALSE(v.reason.empty()) << c.what;
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
  }
  // The honest run still checks out after all of those.
  EXPECT_TRUE(checkRun(bytes(checkpoints_->replay)).reproduced);
}

TEST_F(MissionBoardsTest, BytesThatAreNoReplayAreRejected) {
  std::string whole = bytes(checkpoints_->replay);
  std::string flipped = whole;
  flipped[flipped.size() / 2] ^= 1;
  for (const std::string& junk : {std::string(), std::string("VMREPLAY"), whole.substr(0, 100),
                                  flipped, std::string(300, '\xff')}) {
    const engine::RunVerdict v = checkRun(junk);
    EXPECT_FALSE(v.reproduced);
    EXPECT_EQ(v.reason.rfind("the replay does not read: ", 0), 0u) << v.reason;
  }
  const engine::RunVerdict big = checkRun(std::string(engine::kMaxRunBytes + 1, 'x'));
  EXPECT_EQ(big.reason, "the run is larger than 262144 bytes");
}

}  // namespace
}  // namespace velmorine
