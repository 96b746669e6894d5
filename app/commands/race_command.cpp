#include "commands/race_command.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "app_context.hpp"
#include "engine/core/engine.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/net/network_types.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "number_checks.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/replay/best_runs.hpp"
#include "velmorine/driving/session/race_choices.hpp"
#include "velmorine/driving/session/race_runner.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/online/online_session.hpp"
#include "velmorine/services/player_options.hpp"
#include "velmorine/ui/menu/menu_page_manager.hpp"

namespace velmorine::app {
namespace {

constexpr double kMaxSeconds = 1e6;  // longer than anyone runs a race
// An online race gives up when no room server answered for this long (or at --max-seconds).
constexpr double kOnlineConnectTimeout = 20;

struct RaceArgs {
  RaceOptions options;
  bool json = false;
  bool window = false;
  std::string screenshot;
  float screenshotAt = 3;
  std::string mode;    // "sport", "city" or "online" instead of a mission
  std::string server;  // online room server "host:port"
  std::string weather = "roll";
  std::string replayOut;  // also write the run's replay here
};

// A free drive or the online race: the game type and level record the menu's buttons set.
void applyMode(RaceArgs& args) {
  GameManager& game = GameManager::instance();
  if (args.options.car.empty())
    args.options.car = Registry::getSelectedVehicleOrSetDefault(game.defaultCar);
  if (args.mode == "sport") {
    args.options.gameType = GameManager::GameType::SPORT;
    game.gameType = args.options.gameType;
    args.options.levelOverride = MenuPageManager::sportLevel();
  } else if (args.mode == "city") {
    args.options.gameType = GameManager::GameType::CITY;
    game.gameType = args.options.gameType;
    args.options.levelOverride = MenuPageManager::cityLevel();
  } else {
    args.options.gameType = GameManager::GameType::ONLINE;
    game.gameType = args.options.gameType;  // the online level draws its scene by game type
    args.options.levelOverride = MenuPageManager::onlineLevel();
  }
}

// Every run goes to the replays folder; a failure to write one costs the replay, not the race.
void keepReplay(const Replay& replay, const std::string& extraFile) {
  if (replay.frames.empty()) return;
  std::string error;
  if (!BestRuns::save(replay, error)) engine::log::warning("replay not kept: " + error);
  if (!extraFile.empty() && !writeFileAtomically(extraFile, encodeReplay(replay), error))
    throw std::runtime_error("cannot write the replay: " + error);
}

}  // namespace

void addRaceCommand(CLI::App& root) {
  static RaceArgs args;
  auto* race = root.add_subcommand("race", "Run one race scene to its result and print a summary");
  addGlobalOptions(*race);
  race->add_option("--car", args.options.car, "Car of the mission (a catalogue name, e.g. Saleen)");
  auto* level =
      race->add_option("--level", args.options.level, "Mission index in the car's group (0..5)")
          ->check(wholeNumber(0, 5));
  auto* mode =
      race->add_option("--mode", args.mode, "A free drive or the online race instead of a mission")
          ->check(CLI::IsMember({"sport", "city", "online"}));
  level->excludes(mode);
  race->add_option("--server", args.server,
                   "Online room server HOST:PORT (default: the \"server\" setting)");
  race->add_option(
          "--driver", args.options.driver,
          "Who drives: idle, script:FILE (a timeline), or a registered driver such as autopilot")
      ->capture_default_str();
  race->add_option("--scene", args.options.scene, "Race scene to load instead of the level's own");
  race->add_option("--max-seconds", args.options.maxSeconds,
                   "Longest run, in seconds of the scene's unscaled time")
      ->capture_default_str()
      ->check(finiteNumber(0, kMaxSeconds, false));
  auto* window = race->add_flag("--window", args.window,
                                "Show the race in a window (keys play the controls too)");
  race->add_option("--screenshot", args.screenshot,
                   "With --window: save the frame as a PNG at --at seconds")
      ->needs(window);
  race->add_option("--at", args.screenshotAt,
                   "Seconds of the scene's unscaled time for --screenshot")
      ->check(finiteNumber(0, kMaxSeconds, true));
  race->add_option("--weather", args.weather,
                   "roll: the game's weather roll; dry: none; always: the scene's weather")
      ->capture_default_str()
      ->check(CLI::IsMember({"roll", "dry", "always"}));
  race->add_flag("--json", args.json, "Print the summary as one JSON object on the last line");
  race->add_option("--replay-out", args.replayOut,
                   "Also write the run's replay to this file (every run is kept in replays/)");
  race->add_option(
          "--trace", args.options.traceEvery,
          "Every this many seconds of game time, print the car's position and inputs to stderr")
      ->check(finiteNumber(0, kMaxSeconds, false));
  race->callback([level] {
    startServices(args.json);
    registerGameComponents();
    engine::registerVehicleComponents();  // the car templates need them; registering twice is
                                          // harmless
    if (auto& seed = globalOptions().seed) args.options.seed = *seed;
    if (args.mode.empty() && (args.options.car.empty() || level->count() == 0))
      throw UsageError("race needs --car and --level, or --mode sport|city|online");
    if (!args.server.empty() && !engine::parseServerAddress(args.server))
      throw UsageError("--server must be HOST:PORT (got \"" + args.server + "\")");
    if (!args.mode.empty()) applyMode(args);
    setWeatherChoice(args.weather == "dry"      ? WeatherChoice::Dry
                     : args.weather == "always" ? WeatherChoice::Always
                                                : WeatherChoice::Roll);

    engine::PlatformOptions platform;
    platform.window = args.window;
    platform.screenshotPath = args.screenshot;
    platform.screenshotAt = args.screenshotAt;
    platform.quitAfterScreenshot = false;
    std::unique_ptr<engine::PlatformRun> run = engine::PlatformRun::start(platform);
    if (!run) throw std::runtime_error("the window cannot be opened");
    PlayerOptions::restore(/*keepWindowSize=*/true);

    std::unique_ptr<OnlineSession> online;
    if (args.options.gameType == GameManager::GameType::ONLINE) {
      OnlineSession::Options o;
      o.server = args.server;
      o.pace = !args.window;
      o.connectTimeout = kOnlineConnectTimeout;
      online = std::make_unique<OnlineSession>(o);
    }
    RaceRun result = runRace(args.options);
    const std::string unreached = online ? online->unreachedLine() : std::string();
    online.reset();  // leaves the room after the last remote call went out
    // The scene goes the way every scene goes (its objects' last moments run, its sequences end).
    engine::Engine::instance().reset();
    run.reset();
    if (!result.ok) throw UsageError(result.error);
    keepReplay(result.replay, args.replayOut);
    if (args.json)
      std::printf("%s\n", result.summary.toJson().c_str());
    else
      std::printf("%s", result.summary.toText().c_str());
    if (!result.summary.progressSaved) {
      std::fflush(stdout);
      throw std::runtime_error("the race's progress could not be saved: " +
                               engine::Preferences::store().lastError());
    }
    // An online race that never reached a room server did not run: say so and fail.
    if (!unreached.empty()) {
      std::fflush(stdout);
      throw std::runtime_error(unreached);
    }
  });
}

}  // namespace velmorine::app
