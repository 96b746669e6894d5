// velmorine scene --check: the shipped race scenes and templates load cleanly and carry what the
// race looks up; broken files are reported line by line with exit status 2.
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

class SceneCommand : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("velmorine-scene-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  Result check(const std::string& file) {
    return run("scene --data-dir " + dir.string() + " --check " + file);
  }
};

TEST_F(SceneCommand, RaceScenesLoadWithEveryMissionOfTheirCars) {
  struct Case {
    const char* scene;
    int missions;
  };
  for (Case c : {Case{"city", 12}, Case{"desert", 16}, Case{"mountains", 13}, Case{"winter", 13}}) {
    Result r = check(std::string(VELMORINE_ASSETS_DIR) + "/scenes/" + c.scene + ".json");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" 0 errors"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("race scene: " + std::to_string(c.missions) + " missions"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("error:"), std::string::npos) << r.out;
  }
}

TEST_F(SceneCommand, TemplatesAreCheckedAsOneObject) {
  Result r = check(std::string(VELMORINE_ASSETS_DIR) + "/templates/Weather/Rain.json");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("template, 3 objects"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Lightning x1"), std::string::npos) << r.out;
}

TEST_F(SceneCommand, BrokenFilesAreReportedAndExitTwo) {
  std::ofstream(dir / "bad.json") << R"({"objects": [
    {"name": "A", "components": [{"type": "Nope"}]},
    {"name": "B", "components": [{"type": "SplineRoad", "points": [[0, 0, 0]]}]},
    {"name": "GamePlayController", "components": [{"type": "GamePlayController"}]}]})";
  Result r = check((dir / "bad.json").string());
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("unknown component type \"Nope\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("needs at least two points"), std::string::npos) << r.out;
  // A race scene missing its content says what is missing.
  EXPECT_NE(r.out.find("\"FreeModeStartPositionHolder\" with at least three starts"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("an object named \"UICamera\""), std::string::npos) << r.out;

  std::ofstream(dir / "notjson.json") << "{ nope";
  r = check((dir / "notjson.json").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("not JSON"), std::string::npos) << r.out;
  r = check((dir / "missing.json").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("cannot be read"), std::string::npos) << r.out;
}

}  // namespace
