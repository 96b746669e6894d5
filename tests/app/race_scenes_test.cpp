// Short headless races of every race scene, dry and with the scene's weather, through the real
// binary. In the sanitizer build this is where a leak or an undefined operation of a scene's
// components (the storm's lightning sequence, the snow, the rain) shows: the binary then exits
// non-zero with the sanitizer's report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.hpp"

namespace {

using testing_support::Result;
using testing_support::run;

struct SceneMission {
  const char* scene;
  const char* car;
  int level;
};

TEST(RaceScenes, EverySceneAndWeatherRunsCleanly) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("velmorine-race-scenes-" + std::to_string(getpid()));
  const SceneMission missions[] = {{"city", "Acura", 0},
                                   {"desert", "Chevrolet", 3},
                                   {"mountains", "Audi", 3},
                                   {"winter", "Lamborghini", 3}};
  int n = 0;
  for (const SceneMission& m : missions) {
    for (const char* weather : {"dry", "always"}) {
      const std::filesystem::path data = root / std::to_string(n++);
      Result r = run("race --car " + std::string(m.car) + " --level " + std::to_string(m.level) +
                     " --driver autopilot --weather " + weather +
                     " --max-seconds 12 --json --data-dir " + data.string());
      const std::string what = std::string(m.scene) + ", " + weather;
      EXPECT_EQ(r.status, 0) << what << ": " << r.out;
      EXPECT_NE(r.out.find("\"scene\":\"" + std::string(m.scene) + "\""), std::string::npos)
          << what << ": " << r.out;
      EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << what << ": " << r.out;
      EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << what << ": " << r.out;
      std::ifstream log(data / "velmorine.log");
      std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      const bool wet = text.find("weather for " + std::string(m.scene)) != std::string::npos;
      EXPECT_EQ(wet, std::string(weather) == "always") << what << ": " << text;
    }
  }
  std::filesystem::remove_all(root);
}

}  // namespace
