// The store stays off the game thread while a race runs: a whole won mission, on the real SQLite
// store, commits nothing on the game thread inside any of its frames, and its progress is still
// on disk when the run is over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/engine.hpp"
#include "engine/core/engine_module.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/driving/autopilot/mission_fixture.hpp"

namespace {

// Sums the commits a store made on the calling (game) thread between the start of each frame
// and the end of its presentation.
class FrameCommitCounter : public engine::EngineModule {
 public:
  explicit FrameCommitCounter(const engine::PreferenceStore& store) : store_(store) {}
  void onEvents() override { atStart_ = store_.stats().callerCommits; }
  void onPresent() override {
    duringFrames += store_.stats().callerCommits - atStart_;
    ++frames;
  }
  std::uint64_t duringFrames = 0;
  int frames = 0;

 private:
  const engine::PreferenceStore& store_;
  std::uint64_t atStart_ = 0;
};

TEST(StoreDuringRaces, AWonRaceCommitsNothingOnTheGameThreadDuringItsFrames) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("velmorine-race-store-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(file);
  auto store = engine::SqlitePreferenceStore::open(file);
  ASSERT_TRUE(store);
  const engine::PreferenceStore& sqlite = *store;
  FrameCommitCounter counter(sqlite);
  engine::Engine::instance().addModule(&counter);
  velmorine::RaceRun run =
      velmorine::testing::runMission("Audi", 3, "autopilot", 7, 900, std::move(store));
  engine::Engine::instance().removeModule(&counter);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.summary.result, "win") << run.summary.toText();
  EXPECT_TRUE(run.summary.progressSaved);
  EXPECT_GT(counter.frames, 100);
  EXPECT_EQ(counter.duringFrames, 0u);
  // The race did write (first-run defaults, the selected car, the win), off the game thread.
  EXPECT_GE(sqlite.stats().commits, 3u);

  engine::Preferences::install(engine::SqlitePreferenceStore::open(file));
  EXPECT_EQ(engine::Preferences::getInt("level_stars_Audi_3"), 3);
  EXPECT_EQ(engine::Preferences::getInt("total_stars"), 3);
  engine::Preferences::install(nullptr);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

}  // namespace
