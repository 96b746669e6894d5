// What the missions promise, kept over the whole catalogue: the content report
// (`velmorine missions --json`) plays every mission in parallel headless processes with the
// autopilot at skill 1 and at the casual skill 0.7, holding only the gas pedal and touching
// nothing, and measures the cars on the road and off it. One run, every target checked on it;
// then one mission of each kind raced again with the same seed must give the same result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "support/run_binary.hpp"

namespace {

using nlohmann::json;

std::string name(const json& m) {
  return m["car"].get<std::string>() + " " + std::to_string(m["level"].get<int>());
}

bool timed(const json& m) { return m["type"] == "lap" || m["type"] == "checkpoints"; }

json lastObject(const std::string& out) {
  const std::size_t start = out.rfind("\n{");
  return json::parse(out.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
}

TEST(ContentTargets, HoldOverEveryMission) {
  // Half the machine: the rest of the suite runs beside it, some of it against the clock.
  const unsigned jobs = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 6u);
  const testing_support::Result run =
      testing_support::run("missions --json --seed 7 --jobs " + std::to_string(jobs));
  ASSERT_EQ(run.status, 0) << run.out;
  // stdout and stderr come together; the report is the one JSON object.
  const json report = json::parse(run.out.substr(run.out.find('{')), nullptr, false);
  ASSERT_TRUE(report.is_object()) << run.out;
  const json& missions = report["missions"];
  ASSERT_EQ(missions.size(), 54u);

  int expertThree = 0, casualWins = 0, casualThree = 0, gasWins = 0;
  for (const json& m : missions) {
    SCOPED_TRACE(name(m));
    ASSERT_TRUE(m.contains("routeLength")) << m.value("error", "no route");
    const json &expert = m["expert"], &casual = m["casual"];
    // Every star can be earned: the best line wins every mission, and no 3-star time asks more
    // than 92 % of the car's top speed over the whole route.
    EXPECT_EQ(expert["result"], "win");
    expertThree += expert["stars"] == 3;
    // A jump's win is always worth 3 stars; every other kind has a time for them.
    if (m["type"] != "jump") {
      ASSERT_TRUE(m["needs"]["3"].is_number());
      EXPECT_LE(m["needs"]["3"].get<double>(), 0.92);
    }
    casualWins += casual["result"] == "win";
    casualThree += casual["stars"] == 3;
    // Holding the gas wins next to nothing, never a jump; touching nothing wins nothing and runs
    // out every clock.
    if (m["gas"]["result"] == "win") {
      ++gasWins;
      EXPECT_NE(m["type"], "jump") << "the gas pedal alone won a jump";
    }
    EXPECT_NE(m["idle"]["result"], "win");
    if (timed(m)) {
      EXPECT_EQ(m["idle"]["result"], "loss");
    }
    // A checkpoint chain leaves the expert 10-50 % of all the time it gave.
    if (m["type"] == "checkpoints" && expert["result"] == "win") {
      const double share = expert["timeLeft"].get<double>() / expert["timeGiven"].get<double>();
      EXPECT_GE(share, 0.10);
      EXPECT_LE(share, 0.50);
    }
    // No car moves at the start without input.
    EXPECT_LE(m["startDrift"].get<double>(), 1.5);
  }
  EXPECT_GE(expertThree, 52);
  EXPECT_GE(casualWins, 50);
  EXPECT_LE(casualThree, 54 * 60 / 100);  // at most 60 % with 3 stars for a casual driver
  EXPECT_LE(gasWins, 2);

  // Off the road every car is held to at most 60 % of its road speed; coasting from 30 m/s loses
  // at least 1 m/s in the first second.
  EXPECT_EQ(report["cars"].size(), 9u);
  for (const auto& [car, c] : report["cars"].items()) {
    SCOPED_TRACE(car);
    const double road = c["topSpeed"].get<double>();
    EXPECT_GT(road, 20.0);
    for (const char* ground : {"grass", "sand", "snow"}) {
      ASSERT_TRUE(c["offRoadTopSpeed"][ground].is_number()) << ground;
      EXPECT_LE(c["offRoadTopSpeed"][ground].get<double>(), 0.6 * road) << ground;
    }
    EXPECT_GE(c["coastLossFrom30"].get<double>(), 1.0);
  }

  // Same seed, same race: the first mission of each kind once more, its result to the bit.
  const auto dir =
      std::filesystem::temp_directory_path() / ("velmorine-content-" + std::to_string(getpid()));
  std::set<std::string> kinds;
  for (const json& m : missions) {
    if (!kinds.insert(m["type"].get<std::string>()).second) continue;
    SCOPED_TRACE(name(m));
    const testing_support::Result again =
        testing_support::run("race --car " + m["car"].get<std::string>() + " --level " +
                             std::to_string(m["level"].get<int>()) +
                             " --driver autopilot --max-seconds 900 --seed 7 --json --data-dir " +
                             (dir / std::to_string(kinds.size())).string());
    ASSERT_EQ(again.status, 0) << again.out;
    const json summary = lastObject(again.out);
    ASSERT_TRUE(summary.is_object()) << again.out;
    EXPECT_EQ(summary["result"], m["expert"]["result"]);
    EXPECT_EQ(summary["stars"], m["expert"]["stars"]);
    EXPECT_EQ(summary["raceSeconds"].get<double>(), m["expert"]["raceSeconds"].get<double>());
    if (timed(m)) {
      EXPECT_EQ(summary["timerTime"].get<double>(), m["expert"]["timeLeft"].get<double>());
    }
  }
  EXPECT_EQ(kinds.size(), 4u);
  std::filesystem::remove_all(dir);
}

}  // namespace
