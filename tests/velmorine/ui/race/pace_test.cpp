// The pace display: at each split it shows the sign of the run against the next star and the best
// run, green ahead and red behind, and nothing outside timed and race missions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/platform/data_paths.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/replay/best_runs.hpp"
#include "velmorine/driving/replay/content_version.hpp"
#include "velmorine/ui/race/pace_script.hpp"
#include "velmorine/ui/race/race_ui_fixture.hpp"

namespace velmorine {
namespace {

class PaceTest : public testing::RaceUiTest {
 protected:
  std::filesystem::path dir;
  engine::TextMesh* star = nullptr;
  engine::TextMesh* best = nullptr;

  void SetUp() override {
    RaceUiTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("velmorine-pace-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::DataPaths::setDataDir(dir);
    Registry::setSelectedVehicle("Saleen");
    game().gameType = GameManager::GameType::NONE;
    // Two laps against 100 s, 40 s a lap, three stars with 30 s left: 109 s from the release
    // (1 s after the start), 54.5 s a lap.
    Level level(1, "Laps", "lap", "desert");
    level.gameTimeLimit = 100;
    level.checkPointTimeToAdd = 40;
    level.neededCheckpointsCount = 2;
    level.goodFinishTime = 30;
    game().setCurrentLevel(level);
  }
  void TearDown() override {
    RaceUiTest::TearDown();
    std::filesystem::remove_all(dir);
  }

  PaceScript& display() {
    engine::GameObject* o = engine::GameObject::create("Pace");
    auto& pace = o->addComponent<PaceScript>();
    star = &testing::child(o, "StarPace")->addComponent<engine::TextMesh>();
    best = &testing::child(o, "BestPace")->addComponent<engine::TextMesh>();
    pace.starText = star;
    pace.bestText = best;
    return pace;
  }

  // The lap counted `sinceRelease` seconds after the release, the clock moved on by as much.
  void split(float sinceRelease) {
    game().session().releaseTime = game().session().gameStartTime + 1;
    game().session().splitClock =
        100 + 40 * float(game().session().splits.size() + 1) - 1 - sinceRelease;
    game().session().splits.push_back(sinceRelease);
    frames(1);
  }

  void keepBestRun(std::vector<float> splits) {
    Replay r;
    r.header.contentVersion = contentVersion();
    r.header.car = "Saleen";
    r.header.level = 1;
    r.header.random.words = {1, 2, 3, 4};
    r.header.result = "win";
    r.header.stars = 2;
    r.frames.resize(3);
    r.splits = std::move(splits);
    std::string error;
    ASSERT_TRUE(BestRuns::save(r, error)) << error;
  }
};

TEST_F(PaceTest, ASplitAheadOfTheStarShowsMinusInGreenAndOneBehindPlusInRed) {
  PlayerModel::instance().recordLevelStars("Saleen", 1, 2).wait();
  keepBestRun({52, 110});
  PaceScript& pace = display();
  frames(2);
  EXPECT_EQ(pace.targetStars(), 3);
  EXPECT_EQ(star->text(), "");  // nothing before the first split

  split(50);  // 4.5 s under the three-star lap, 2 s under the best run's
  EXPECT_EQ(star->text(), "3 STARS -4.5");
  EXPECT_EQ(star->color(), PaceScript::kAhead);
  EXPECT_EQ(best->text(), "BEST -2.0");
  EXPECT_EQ(best->color(), PaceScript::kAhead);

  split(112);  // the finish: 3 s over the three stars' 109 s, 2 s over the best run
  EXPECT_EQ(star->text(), "3 STARS +3.0");
  EXPECT_EQ(star->color(), PaceScript::kBehind);
  EXPECT_EQ(best->text(), "BEST +2.0");
  EXPECT_EQ(best->color(), PaceScript::kBehind);
}

TEST_F(PaceTest, WithoutABestRunOnlyTheStarShowsAndAFreeDriveShowsNothing) {
  display();
  frames(1);
  split(60);
  EXPECT_EQ(star->text(), "1 STAR -9.5");  // no stars yet: the first, 139 s from the release
  EXPECT_EQ(best->text(), "");

  engine::GameObject::destroy(engine::GameObject::find("Pace"));
  game().session().splits.clear();
  game().gameType = GameManager::GameType::SPORT;
  display();
  frames(1);
  split(60);
  EXPECT_EQ(star->text(), "");
  EXPECT_EQ(best->text(), "");
}

}  // namespace
}  // namespace velmorine
