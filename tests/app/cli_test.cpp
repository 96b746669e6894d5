// The binary as a player or a script runs it: exit codes, one-line errors, the preference store
// across processes, the analytics file.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/display_guard.hpp"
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
  // Numbers must be the whole text, finite and in range; nothing is cut short or wrapped round.
  for (const char* args : {"--no-such-flag",
                           "prefs",
                           "race --car Saleen --level 9",
                           "play --window 10x10 --headless",
                           "prefs set total_stars many",
                           "prefs set boards yes",
                           "prefs set playerName \"a  b\"",
                           "prefs set playerName x/y",
                           "race --mode sport --driver idle --max-seconds nan",
                           "race --mode sport --driver idle --max-seconds inf",
                           "race --mode sport --max-seconds 1e400",
                           "race --mode sport --max-seconds 5s",
                           "race --mode sport --max-seconds 0",
                           "race --mode sport --trace -1",
                           "race --mode sport --seed -1",
                           "race --mode sport --seed 18446744073709551616",
                           "race --mode sport --seed 12abc",
                           "race --car Saleen --level 1.5",
                           "race --car Saleen --level 0x1",
                           "play --headless --window 1280x720junk",
                           "play --headless --window 1280x",
                           "play --headless --window x720",
                           "play --headless --max-seconds nan",
                           "events --tail -1",
                           "events --tail 3.5",
                           "terrain --seed x --threads 100000",
                           "race --car Saleen --level 0 --driver autopilot:0",
                           "race --car Saleen --level 0 --driver autopilot:1.5",
                           "race --car Saleen --level 0 --driver autopilot:x",
                           "missions --casual 0",
                           "missions --car Trabant"}) {
    Result r = run(std::string(args) + " " + dataDir());
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
  }
}

// A fatal error is one line on stderr in every mode, the quiet ones (whose stdout is data)
// included, and names what went wrong.
TEST_F(CliTest, FatalErrorsPrintOneLineInEveryMode) {
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  std::vector<Case> cases = {
      {"prefs --data-dir /dev/null list", 1, "cannot use the data directory /dev/null"},
      {"prefs --data-dir /proc set total_stars 3", 1, "cannot use the data directory /proc"},
      {"race --json --mode sport --driver idle --max-seconds 1 --data-dir /proc", 1,
       "cannot use the data directory /proc"},
      {"scene --check /tmp " + dataDir(), 2, "/tmp: is a directory"},
      {"race --mode sport --driver script:/dev/zero " + dataDir(), 2,
       "/dev/zero: is not a regular file"},
  };
  std::filesystem::create_directories(dir / "odd" / "events.ndjson");
  cases.push_back({"events --data-dir " + (dir / "odd").string(), 1, "not a regular file"});
  if (geteuid() != 0) {  // permissions do not hold back root
    std::filesystem::create_directories(dir / "locked");
    std::filesystem::permissions(
        dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    cases.push_back(
        {"prefs list --data-dir " + (dir / "locked").string(), 1, "cannot use the data directory"});
  }
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find("velmorine: "), std::string::npos) << c.args << ": " << r.out;
  }
  if (geteuid() != 0)
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
}

// The game itself goes on without a usable data directory: one warning, progress in memory.
TEST_F(CliTest, PlayWithoutAUsableDataDirectoryWarnsOnceAndRuns) {
  Result r = run("play --headless --max-seconds 3 --data-dir /proc");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string warning = "warning: cannot use the data directory /proc";
  EXPECT_NE(r.out.find(warning), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(warning), r.out.rfind(warning)) << r.out;
  EXPECT_NE(r.out.find("scene: menu"), std::string::npos) << r.out;
}

// A settings file that cannot be read (here a directory) is ignored with a warning; every
// command still works.
TEST_F(CliTest, AnUnreadableSettingsFileIsIgnored) {
  std::filesystem::create_directories(dir / "settings.json");
  Result set = run("prefs set total_stars 4 " + dataDir());
  EXPECT_EQ(set.status, 0) << set.out;
  EXPECT_EQ(run("prefs get total_stars " + dataDir()).out, "4\n");
  std::ifstream log(dir / "velmorine.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("settings.json: is a directory; its settings are ignored"), std::string::npos)
      << text;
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

// A win whose stars cannot be written (no room for a single new byte, as on a full disk) says so:
// in the information line, as "progressSaved": false, with one line on stderr and exit 1; and
// nothing is stored.
TEST_F(CliTest, AWinThatCannotBeSavedSaysSo) {
  ASSERT_EQ(run("prefs set sensetivity Fast " + dataDir()).status, 0);
  // Another program keeps the store open, so its shared-memory file already exists and opening
  // the store needs no new bytes; its first commit does.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM preferences", nullptr, nullptr, nullptr),
            SQLITE_OK);
  Result r = testing_support::runPrepared(
      "race --car Audi --level 3 --driver autopilot --json " + dataDir(), [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit one{1, 1};
        setrlimit(RLIMIT_FSIZE, &one);
      });
  sqlite3_close(other);
  EXPECT_EQ(r.status, 1) << r.out;
  auto jsonStart = r.out.find("{\"car\"");
  ASSERT_NE(jsonStart, std::string::npos) << r.out;
  auto summary =
      nlohmann::json::parse(r.out.substr(jsonStart, r.out.find('\n', jsonStart) - jsonStart));
  EXPECT_EQ(summary["result"], "win");
  EXPECT_EQ(summary["progressSaved"], false);
  EXPECT_NE(summary["gameInfo"].get<std::string>().find("Progress could not be saved!"),
            std::string::npos);
  EXPECT_NE(r.out.find("velmorine: the race's progress could not be saved"), std::string::npos)
      << r.out;
  EXPECT_EQ(run("prefs get level_stars_Audi_3 " + dataDir()).status, 2);  // not stored
  EXPECT_EQ(run("prefs get total_stars " + dataDir()).status, 2);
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

// Options chosen on the options page (opened by a tap, played by keys) are stored, and a stored
// window size is the size of the window the next run opens.
TEST_F(CliTest, OptionsChosenInOneRunAreThereInTheNext) {
  std::filesystem::create_directories(dir);
  const auto timeline = dir / "options.ndjson";
  std::ofstream(timeline) << R"({"t":1.5,"tap":"OptionsButton"}
{"t":2.0,"key":"Down"}
{"t":2.1,"key":"Left"}
{"t":2.2,"key":"Down"}
{"t":2.3,"key":"Down"}
{"t":2.4,"key":"Down"}
{"t":2.5,"key":"Down"}
{"t":2.6,"key":"Down"}
{"t":2.7,"key":"Right"}
{"t":2.8,"key":"Escape"}
{"t":3.5,"quit":true}
)";
  Result play = run("play --headless --driver script:" + timeline.string() + " " + dataDir());
  ASSERT_EQ(play.status, 0) << play.out;
  EXPECT_EQ(run("prefs get ControlType " + dataDir()).out, "SWheel\n");
  EXPECT_EQ(run("prefs get MusicVolume " + dataDir()).out, "0.5\n");
  EXPECT_EQ(play.out.find("scene: menu"), play.out.rfind("scene: menu"));  // Esc left no page

  testing_support::DisplayGuard display;
  if (!display.ok()) GTEST_SKIP() << display.reason();
  run("prefs set WindowWidth 960 " + dataDir());
  run("prefs set WindowHeight 540 " + dataDir());
  const auto shot = dir / "menu.png";
  Result window = run("play --scene menu --screenshot " + shot.string() + " --at 0.5 " + dataDir());
  ASSERT_EQ(window.status, 0) << window.out;
  std::ifstream png(shot, std::ios::binary);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  const auto be32 = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_EQ(be32(16), 960);
  EXPECT_EQ(be32(20), 540);
}

}  // namespace
