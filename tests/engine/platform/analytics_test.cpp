/*
 * Sends two events to a fresh file in the temporary directory, reads them back as JSON while the
 * log is still open, and compares the captured names with what was sent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/analytics.hpp"

using namespace engine;

TEST(AnalyticsTest, AppendsOneFlushedJsonLinePerEventAndCapturesNames) {
  auto file = std::filesystem::temp_directory_path() /
              ("velmorine-events-" + std::to_string(getpid()) + ".ndjson");
  std::filesystem::remove(file);
  // Captured names are static state shared by the whole process, so names left by an earlier test
  // would break the exact comparison at the end.
  Analytics::clearCaptured();
  ASSERT_TRUE(Analytics::openFile(file));
  Analytics::customEvent("level_start_Saleen_0");
  Analytics::customEvent("level_win_Saleen_0");
  // Flushed at once: readable before the file is closed.
  std::ifstream in(file);
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "level_start_Saleen_0");
  EXPECT_EQ(lines[1]["session"], Analytics::sessionId());
  EXPECT_TRUE(lines[0]["time"].is_number());
  EXPECT_EQ(Analytics::captured(),
            (std::vector<std::string>{"level_start_Saleen_0", "level_win_Saleen_0"}));
  Analytics::closeFile();
  std::filesystem::remove(file);
}
