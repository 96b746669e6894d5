// The binary as a player or a script runs it: exit codes, one-line errors, the preference store
// across processes, the analytics file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "support/run_binary.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testing_support::Result;
using testing_support::run;

class CliTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("velmorine-cli-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dataDir() const { return "--data-dir " + dir.string(); }
};

TEST_F(CliTest, VersionAndHelpExitZero) {
  Result v = run("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("velmorine ", 0), 0u) << v.out;
  Result h = run("--help");
  EXPECT_EQ(h.status, 0);
  for (const char* command : {"play", "race", "serve", "terrain", "prefs", "events", "gauge"})
    EXPECT_NE(h.out.find(command), std::string::npos) << command;
}

TEST_F(CliTest, BadFlagsAndValuesPrintOneLineAndExitTwo) {
  for (const char* args :
       {"--no-such-flag", "prefs", "race --car Saleen --level 9", "play --window 10x10 --headless",
        "prefs set total_stars many", "race --car Saleen --level 0 --driver autopilot:0",
        "race --car Saleen --level 0 --driver autopilot:1.5",
        "race --car Saleen --level 0 --driver autopilot:x", "missions --casual 0",
        "missions --car Trabant"}) {
    Result r = run(std::string(args) + " " + dataDir());
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
  }
}

TEST_F(CliTest, PreferencesPersistAcrossProcessesWithTheKindOfTheirKey) {
  ASSERT_EQ(run("prefs set total_stars 5 " + dataDir()).status, 0);
  ASSERT_EQ(run("prefs set ControlType Gyro " + dataDir()).status, 0);
  Result get = run("prefs get total_stars " + dataDir());
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out, "5\n");
  Result list = run("prefs list " + dataDir());
  EXPECT_NE(list.out.find("ControlType=Gyro"), std::string::npos) << list.out;
  ASSERT_EQ(run("prefs reset " + dataDir()).status, 0);
  EXPECT_EQ(run("prefs get total_stars " + dataDir()).status, 2);
}

TEST_F(CliTest, AGarbageStoreIsKeptAsideAndTheGameStartsFromDefaults) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "prefs.db") << std::string(5000, 'x');
  Result set = run("prefs set total_stars 3 " + dataDir());
  EXPECT_EQ(set.status, 0) << set.out;
  EXPECT_EQ(run("prefs get total_stars " + dataDir()).out, "3\n");
  bool kept = false;
  for (auto& entry : std::filesystem::directory_iterator(dir))
    kept |= entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0;
  EXPECT_TRUE(kept);
}

TEST_F(CliTest, HeadlessPlayGoesFromTheFirstSceneToTheMenuAndRecordsEvents) {
  Result play = run("play --headless --max-seconds 3 " + dataDir());
  EXPECT_EQ(play.status, 0) << play.out;
  EXPECT_NE(play.out.find("scene: menu"), std::string::npos) << play.out;
  Result events = run("events --tail 50 " + dataDir());
  EXPECT_NE(events.out.find("\"quality_HIGH\""), std::string::npos) << events.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "velmorine.log"));
}

// A player with only a keyboard: from the showroom into the first mission and back to the menu
// from the pause popup, by arrows, Enter and Esc (played through the key bindings).
TEST_F(CliTest, KeysAloneLeadFromTheShowroomIntoARaceAndBack) {
  std::filesystem::create_directories(dir);
  const auto timeline = dir / "keys.ndjson";
  std::ofstream(timeline) << R"({"t":1.5,"key":"Return"}
{"t":1.7,"key":"Return"}
{"t":2.0,"key":"Return"}
{"t":7.0,"key":"Escape"}
{"t":7.3,"key":"Down"}
{"t":7.4,"key":"Down"}
{"t":7.5,"key":"Down"}
{"t":7.6,"key":"Down"}
{"t":7.7,"key":"Down"}
{"t":7.8,"key":"Right"}
{"t":8.0,"key":"Return"}
{"t":10,"quit":true}
)";
  Result play = run("play --headless --driver script:" + timeline.string() + " " + dataDir());
  ASSERT_EQ(play.status, 0) << play.out;
  const auto menu = play.out.find("scene: menu");
  const auto race = play.out.find("scene: city", menu);
  const auto back = play.out.find("scene: menu", race);
  EXPECT_NE(menu, std::string::npos) << play.out;
  EXPECT_NE(race, std::string::npos) << play.out;
  EXPECT_NE(back, std::string::npos) << play.out;
  Result events = run("events --tail 50 " + dataDir());
  for (const char* e :
       {"button_NextToLevels", "level_start_Lamborghini_0", "game_click_MenuButton"})
    EXPECT_NE(events.out.find(e), std::string::npos) << e << "\n" << events.out;
}

}  // namespace
