// `velmorine replay`: a race recorded by `velmorine race` (headless, or in a window at the real
// clock) plays back to the identical summary; a file that is not a whole replay of this build's
// content is refused with its reason and status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/display_guard.hpp"
#include "support/run_binary.hpp"

namespace {

using testing_support::run;

// Keeps the last line that starts with an opening brace, so log lines printed around the JSON
// summary are passed over. Output without such a line gives an empty string, which
// nlohmann::json::parse rejects by throwing.
std::string lastLine(const std::string& out) {
  std::istringstream in(out);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == '{') last = line;
  return last;
}

// Gives each test a directory of its own, named by process id and test name, so tests running in
// parallel processes do not meet. Scripts, recordings and the program's data directory live under
// it and go with it in TearDown.
class ReplayCommand : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("velmorine-replay-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "gas.ndjson") << "{\"t\":1.2,\"press\":\"GasPedal\"}\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Starts with a space because callers append it straight to a command line. Every run gets it,
  // so the replays the program keeps land where the tests look for them.
  std::string data() const { return " --data-dir " + (dir / "data").string(); }
  std::string file(const char* name) const { return (dir / name).string(); }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
};

TEST_F(ReplayCommand, AHeadlessRaceVerifiesAndADamagedOrForeignReplayIsRefused) {
  const auto raced = run("race --car Lamborghini --level 4 --scene test_track --driver script:" +
                         file("gas.ndjson") + " --json --replay-out " + file("run.vmr") + data());
  ASSERT_EQ(raced.status, 0) << raced.out;
  const auto summary = nlohmann::json::parse(lastLine(raced.out));
  ASSERT_EQ(summary["result"], "win");
  // The race was also kept as the mission's best run.
  EXPECT_EQ(bytes(file("run.vmr")), bytes((dir / "data/replays/best/Lamborghini-4.vmr").string()));

  const auto played = run("replay " + file("run.vmr") + " --json" + data());
  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_EQ(lastLine(played.out), lastLine(raced.out));

  // The number goes back to the program as the JSON library prints it, with enough digits to read
  // as the same double, so no rounding is needed here.
  const std::string time = summary["timerTime"].dump();
  EXPECT_EQ(run("replay " + file("run.vmr") + " --verify --expect-time " + time + data()).status,
            0);
  // A whole replay with another time than expected ends with status 1, which keeps a failed
  // comparison apart from the status 2 of a refused file or command line.
  const auto wrong = run("replay " + file("run.vmr") + " --verify --expect-time 1.5" + data());
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("not the expected 1.5"), std::string::npos) << wrong.out;

  const std::string whole = bytes(file("run.vmr"));
  std::string edited = whole;
  // Flips one bit of the middle byte, for example 0x41 becomes 0x45. The length stays the same, so
  // the damage can show only through the content, not as a short file.
  edited[edited.size() / 2] = static_cast<char>(edited[edited.size() / 2] ^ 4);
  write(file("edited.vmr"), edited);
  write(file("short.vmr"), whole.substr(0, whole.size() - 9));
  struct Case {
    std::string arguments;
    std::string reason;
  };
  // Each refusal has its own cause: none.vmr is never written, gas.ndjson is the readable driver
  // script, and the last case uses the undamaged recording, so only its arguments can be refused.
  const Case cases[] = {
      {file("edited.vmr") + " --verify", "the checksum does not match"},
      {file("short.vmr") + " --json", "the file is truncated"},
      {file("gas.ndjson"), "not a replay file"},
      {file("none.vmr") + " --verify", "cannot be read"},
      {file("run.vmr") + " --expect-time 3", "--expect-time requires --verify"},
  };
  for (const Case& c : cases) {
    const auto r = run("replay " + c.arguments + data());
    EXPECT_EQ(r.status, 2) << c.arguments << ": " << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    // One newline means the reason is the whole output: no summary and no second message comes
    // with it, even under --json.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }

  // Other content: the same assets with one scene changed.
  const auto assets = dir / "assets";
  std::filesystem::copy(VELMORINE_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
  // Append mode keeps the scene and adds a newline, which changes the file's bytes but not what
  // its JSON means. The refusal thus shows that the content check goes by more than the parsed
  // scene.
  std::ofstream(assets / "scenes/test_track.json", std::ios::app) << "\n";
  const auto foreign =
      run("replay " + file("run.vmr") + " --verify --assets " + assets.string() + data());
  EXPECT_EQ(foreign.status, 2) << foreign.out;
  EXPECT_NE(foreign.out.find("recorded with other game content"), std::string::npos) << foreign.out;
}

// A race in a window runs on the real clock, frame steps as uneven as the machine makes them;
// played back headless it gives the identical summary, to the last bit of every number.
TEST_F(ReplayCommand, RacesRecordedInAWindowPlayBackHeadlessToTheIdenticalSummary) {
  testing_support::DisplayGuard display;
  if (!display.ok()) GTEST_SKIP() << display.reason();
  // The script presses P twice, one second apart. The lap case still has to end in a win, so the
  // race must be running again after the second press.
  std::ofstream(dir / "pause.ndjson") << "{\"t\":1.2,\"press\":\"GasPedal\"}\n"
                                         "{\"t\":2.5,\"key\":\"P\"}\n{\"t\":3.5,\"key\":\"P\"}\n";
  const std::string gas = " --driver script:" + file("gas.ndjson");
  const std::string pause = " --driver script:" + file("pause.ndjson");
  struct Case {
    const char* kind;
    std::string race;
  };
  const Case cases[] = {
      {"checkpoint", "--car Lamborghini --level 0 --driver autopilot"},
      {"jump", "--car Lamborghini --level 3 --driver autopilot"},
      {"lap", "--car Lamborghini --level 4 --scene test_track" + pause},
      {"race", "--car Lamborghini --level 2 --scene test_track" + gas},
  };
  for (const Case& c : cases) {
    const std::string replay = file("window.vmr");
    const auto raced =
        run("race " + c.race + " --window --json --max-seconds 60 --replay-out " + replay + data());
    ASSERT_EQ(raced.status, 0) << c.kind << ": " << raced.out;
    const std::string recorded = lastLine(raced.out);
    EXPECT_EQ(nlohmann::json::parse(recorded)["result"], "win") << c.kind << ": " << recorded;
    const auto played = run("replay " + replay + " --json" + data());
    ASSERT_EQ(played.status, 0) << c.kind << ": " << played.out;
    EXPECT_EQ(lastLine(played.out), recorded) << c.kind;
  }
}

// `play` keeps its races too: a mission driven in a window and left when the game ends is kept
// as unfinished, and plays back headless to exactly what it recorded.
TEST_F(ReplayCommand, AMissionPlayedInAWindowIsKeptAndPlaysBackToItsRecording) {
  testing_support::DisplayGuard display;
  if (!display.ok()) GTEST_SKIP() << display.reason();
  const auto played =
      run("play --car Lamborghini --level 0 --driver autopilot --max-seconds 12" + data());
  ASSERT_EQ(played.status, 0) << played.out;
  const std::filesystem::path recent = dir / "data" / "replays" / "recent";
  std::vector<std::filesystem::path> kept;
  // Iterating a missing directory would throw; with this check, a game that kept nothing reaches
  // the size assertion and fails with the program's output.
  if (std::filesystem::exists(recent))
    for (const auto& entry : std::filesystem::directory_iterator(recent))
      kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u) << played.out;
  const auto summary = run("replay " + kept[0].string() + " --json" + data());
  ASSERT_EQ(summary.status, 0) << summary.out;
  const auto json = nlohmann::json::parse(lastLine(summary.out));
  EXPECT_EQ(json["result"], "unfinished") << summary.out;
  EXPECT_GT(json["odometer"].get<double>(), 20) << "the autopilot drove off";
  // The play run was not asked for a JSON summary, so the expected time comes from the playback
  // just made, and this second playback has to arrive at it again.
  const auto verified = run("replay " + kept[0].string() + " --verify --expect-time " +
                            json["timerTime"].dump() + data());
  EXPECT_EQ(verified.status, 0) << verified.out;
}

}  // namespace
