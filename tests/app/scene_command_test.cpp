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

// Checking a template builds it from memory: a link planted where a temporary file could be
// expected is never followed, so the file it points at keeps its contents.
TEST_F(SceneCommand, CheckingATemplateWritesNoTemporaryFile) {
  std::filesystem::create_directories(dir / "tmp");
  std::ofstream(dir / "victim") << "keep me";
  const std::filesystem::path tmp = dir / "tmp", victim = dir / "victim";
  Result r = testing_support::runPrepared(
      "scene --data-dir " + dir.string() + " --check " + VELMORINE_ASSETS_DIR +
          "/templates/Weather/Rain.json",
      [&] {
        setenv("TMPDIR", tmp.c_str(), 1);
        std::filesystem::create_symlink(
            victim, tmp / ("velmorine_scene_check_" + std::to_string(getpid()) + ".json"));
      });
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream in(dir / "victim");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
}

// Template expansion is bounded by the objects it makes, not only by its depth: a template that
// includes itself is refused, and a wide tree of distinct templates stops at the object limit.
TEST_F(SceneCommand, TemplateExpansionIsBounded) {
  const std::filesystem::path templates = dir / "assets" / "templates";
  std::filesystem::create_directories(templates);
  std::ofstream(templates / "Loop.json")
      << R"({"name": "Loop", "children": [{"template": "Loop"}, {"template": "Loop"}]})";
  std::ofstream(dir / "loop.json") << R"({"objects": [{"template": "Loop"}]})";
  // Fan0 holds four Fan1, each holding four Fan2, ... 4^30 objects if nothing stopped it.
  for (int i = 0; i < 30; ++i) {
    std::string child = R"({"template": "Fan)" + std::to_string(i + 1) + R"("})";
    std::ofstream(templates / ("Fan" + std::to_string(i) + ".json"))
        << R"({"name": "F", "children": [)" << child << "," << child << "," << child << "," << child
        << "]}";
  }
  std::ofstream(templates / "Fan30.json") << R"({"name": "leaf"})";
  std::ofstream(dir / "fan.json") << R"({"objects": [{"template": "Fan0"}]})";
  const std::string assets = " --assets " + (dir / "assets").string();

  Result loop = check((dir / "loop.json").string() + assets);
  EXPECT_EQ(loop.status, 2) << loop.out;
  EXPECT_NE(loop.out.find("template \"Loop\" includes itself"), std::string::npos) << loop.out;
  Result fan = check((dir / "fan.json").string() + assets);
  EXPECT_EQ(fan.status, 2) << fan.out;
  EXPECT_NE(fan.out.find("objects (with its templates); the rest is not built"), std::string::npos)
      << fan.out;
}

}  // namespace
