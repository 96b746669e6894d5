/*
 * Plays a recorded race again through runRace and compares what comes out with what was recorded.
 * playReplay first turns away replays it cannot run, then puts the caller's preferences aside in a
 * Sandbox and lets a ReplayDriver stand in for the player. The driver's divergence and the race's
 * summary end up in a ReplayRun, which playbackMismatch then holds against the replay's header.
 */
#include "velmorine/driving/replay/replay_runner.hpp"

#include <bit>
#include <cstdint>
#include <memory>

#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/driving/replay/content_version.hpp"
#include "velmorine/driving/replay/ghost_car.hpp"
#include "velmorine/driving/replay/replay_driver.hpp"
#include "velmorine/driving/session/race_choices.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/player_options.hpp"

namespace velmorine {
namespace {

// The preference store, assists and weather choice of the caller, put aside for one playback.
class Sandbox {
 public:
  // The exchange installs an empty memory store and hands back the caller's, which store_ keeps
  // until the destructor installs it again.
  Sandbox()
      : store_(engine::Preferences::exchange(std::make_unique<engine::MemoryPreferenceStore>())),
        assists_(GameManager::instance().assists),
        weather_(weatherChoice()) {}
  ~Sandbox() {
    engine::Preferences::install(std::move(store_));
    GameManager::instance().assists = assists_;
    setWeatherChoice(weather_);
  }
  // A copy would put the caller's settings back a second time, at whatever moment it was
  // destroyed.
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

 private:
  std::unique_ptr<engine::PreferenceStore> store_;
  GameSettings::Assists assists_;
  WeatherChoice weather_;
};

// Compares bits, not values: 0.0f and -0.0f count as different although == calls them equal, and a
// NaN matches a NaN with the same bits.
bool sameFloat(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

// Names only the first difference found. Divergence comes first because differences in the result
// usually follow from it. run.ok is not looked at, so the caller has to check it before.
std::string playbackMismatch(const ReplayRun& run, const ReplayHeader& recorded,
                             const std::optional<double>& expectTime) {
  if (!run.divergence.empty()) return "the playback diverged: " + run.divergence;
  const RaceSummary& s = run.summary;
  if (s.result != recorded.result)
    return "the result is " + s.result + ", the recording has " + recorded.result;
  if (s.stars != recorded.stars)
    return std::to_string(s.stars) + " stars, the recording has " + std::to_string(recorded.stars);
  if (!sameFloat(s.timerTime, recorded.timerTime))
    return "the clock ends at " + std::to_string(s.timerTime) + ", the recording at " +
           std::to_string(recorded.timerTime);
  // The expected time is narrowed to float first. 12.34 as a double never equals a float clock,
  // but cast to float it has the same bits as 12.34f.
  if (expectTime && !sameFloat(s.timerTime, static_cast<float>(*expectTime)))
    return "the clock ends at " + std::to_string(s.timerTime) + ", not the expected " +
           std::to_string(*expectTime);
  return "";
}

ReplayRun playReplay(const Replay& replay, const std::optional<Level>& levelOverride) {
  ReplayRun out;
  const ReplayHeader& h = replay.header;
  if (h.contentVersion != contentVersion()) {
    out.error = "the replay was recorded with other game content (content version " +
                std::to_string(h.contentVersion) + ", this build has " +
                std::to_string(contentVersion()) + ")";
    return out;
  }
  if (replay.frames.empty()) {
    out.error = "the replay holds no frames";
    return out;
  }
  const auto type = static_cast<GameManager::GameType>(h.gameType);
  if (type == GameManager::GameType::ONLINE) {
    out.error = "an online race cannot be played back";
    return out;
  }
  if (type != GameManager::GameType::NONE && !levelOverride) {
    out.error = "a free drive's replay needs its level";
    return out;
  }

  // Declared before the driver and the run, so it is destroyed after them, and each return below
  // puts the caller's store back.
  Sandbox sandbox;
  // The playback repeats the run alone: no ghost of whatever best run the data directory holds.
  engine::Preferences::setInt(PlayerOptions::kGhostKey, 0);
  ReplayDriver driver(replay, true);
  RaceOptions options;
  options.car = h.car;
  options.level = h.level;
  options.gameType = type;
  options.levelOverride = levelOverride;
  // Left empty when both names agree: runRace then takes the scene from the level itself, which is
  // what the check after the run compares with the header.
  if (h.scene != h.levelScene) options.scene = h.scene;
  options.driverInstance = &driver;
  options.maxSeconds = 1e12;  // the recorded frames decide
  RaceRun run = runRace(options);
  if (!run.ok) {
    out.error = run.error;
    return out;
  }
  if (!run.summary.scene.empty() && run.summary.scene != h.scene) {
    out.error = "the replay's scene \"" + h.scene + "\" is not the level's";
    return out;
  }
  // ok means that the race could be played, not that it matched: a diverged playback is ok too,
  // with its divergence filled in.
  out.ok = true;
  out.divergence = driver.divergence();
  out.summary = std::move(run.summary);
  out.replayed = std::move(run.replay);
  return out;
}

}  // namespace velmorine
