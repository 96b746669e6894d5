/*
 * Turns the play options into one running game, from window and services to the final summary
 * line. Options are parsed into one shared PlayArgs, whose defaults also let runPlay work when no
 * play subcommand was given. Setup starts the services, then the platform, the online session, the
 * driver and the recorder, and loads the start scene once these are in place. The loop then runs
 * frames until the engine, the driver or a time limit ends it. Teardown detaches the modules
 * before the objects behind them go away and before the engine is reset.
 */
#include "commands/play_command.hpp"

#include <cstdio>
#include <cstdlib>

#include "app_context.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/net/network_module.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/url_opener.hpp"
#include "number_checks.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/driving/replay/play_recorder.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/online/board_session.hpp"
#include "velmorine/online/online_session.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/player_options.hpp"
#include "velmorine/ui/menu/menu_page_manager.hpp"

namespace velmorine::app {
namespace {

// An empty string or a level of -1 means the option was not given.
struct PlayArgs {
  bool headless = false;
  // window holds a size even when none was typed, so this flag alone tells a chosen size from the
  // default.
  bool windowGiven = false;
  std::string scene, car, mode, driver, window = "1280x720", server, screenshot;
  float screenshotAt = 3;
  int level = -1;
  double maxSeconds = 0;  // 0: until the window closes or the driver quits
};

// The parser keeps references to these members, so the object has to outlive addPlayCommand.
PlayArgs& args() {
  static PlayArgs a;
  return a;
}

constexpr double kMaxSeconds = 1e6;

// Sets w and h. The limits are inclusive and are tested only after the text has parsed, so 320x240
// passes and 319x240 does not.
void parseWindowSize(const std::string& text, int& w, int& h) {
  if (!parseSize(text, w, h) || w < 320 || h < 240 || w > 7680 || h > 4320)
    throw UsageError("--window must be WIDTHxHEIGHT, from 320x240 to 7680x4320 (got \"" + text +
                     "\")");
}

// Where the run begins: the first scene, a scene by name, a mission, or a mode.
std::string startScene(const PlayArgs& a) {
  GameManager& game = GameManager::instance();
  // A mission comes first, then a mode, then a named scene. Either half of a mission without the
  // other is refused, which also catches --level given with --mode.
  if (!a.car.empty() || a.level >= 0) {
    if (a.car.empty() || a.level < 0) throw UsageError("--car and --level go together");
    if (!Vehicles::instance().getByName(a.car)) throw UsageError("unknown car \"" + a.car + "\"");
    Registry::setSelectedVehicle(a.car);
    // The index check below looks in the current group, so the car's group must be chosen first.
    Levels::instance().setGroup(a.car);
    game.gameType = GameManager::GameType::NONE;
    if (!Levels::instance().getByIndex(a.level))
      throw UsageError("level " + std::to_string(a.level) + " does not exist (0..5)");
    game.setCurrentLevel(a.level);
    return game.getCurrentLevel().scene;
  }
  if (!a.mode.empty()) {
    Registry::getSelectedVehicleOrSetDefault(game.defaultCar);
    if (a.mode == "sport") {
      game.gameType = GameManager::GameType::SPORT;
      game.setCurrentLevel(MenuPageManager::sportLevel());
    } else if (a.mode == "city") {
      game.gameType = GameManager::GameType::CITY;
      game.setCurrentLevel(MenuPageManager::cityLevel());
    } else {
      // Only "online" is left here, because the option's check admits no other mode.
      game.gameType = GameManager::GameType::ONLINE;
      game.setCurrentLevel(MenuPageManager::onlineLevel());
    }
    return game.getCurrentLevel().scene;
  }
  if (!a.scene.empty()) return a.scene;
  return "first";
}

}  // namespace

void runPlay() {
  PlayArgs& a = args();
  int w = 1280, h = 720;
  // Checked before anything starts, so a bad size fails without opening the data directory or a
  // window.
  parseWindowSize(a.window, w, h);
  startServices(false, StoreUse::Optional);
  if (!a.server.empty()) engine::Settings::setOverride("server", a.server);
  // Either variable being set counts as a display, even with an empty value.
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  bool headless = a.headless || !display;
  if (!a.headless && !display) engine::log::info("no display found: running headless");

  registerGameComponents();
  engine::Engine& eng = engine::Engine::instance();
  eng.setHeadless(headless);
  engine::UrlOpener::setRecordOnly(headless);
  engine::PlatformOptions platformOptions;
  platformOptions.window = !headless;
  platformOptions.windowOptions.width = w;
  platformOptions.windowOptions.height = h;
  platformOptions.screenshotPath = a.screenshot;
  platformOptions.screenshotAt = a.screenshotAt;
  // Kept until runPlay returns, because it is asked after the loop whether the screenshot was
  // written.
  auto platform = engine::PlatformRun::start(platformOptions);
  if (!platform)
    throw std::runtime_error("cannot open the game window (see the log); try --headless");
  engine::Physics::install();
  eng.addModule(&engine::NetworkModule::instance());
  // The player's volumes, keys and window (a size on the command line wins over the stored one).
  PlayerOptions::restore(a.windowGiven);
  // Online on one computer: with no room server answering, this process serves the rooms (at
  // once for --mode online, after the first failed attempt from the menu). An online race runs
  // on the real clock (the other player's program shares it); headless runs are paced to the
  // frame rate.
  if (a.mode == "online") ensureServer(a.server);
  OnlineSession::Options onlineOptions;
  onlineOptions.server = a.server;
  onlineOptions.pace = headless;
  onlineOptions.onlyInOnlineRaces = a.mode != "online";
  onlineOptions.serveWhenNoneAnswers = true;
  // Held by pointer so that the session can be ended at a chosen point, before the engine reset,
  // and not at the end of the function.
  auto online = std::make_unique<OnlineSession>(onlineOptions);

  std::string error;
  std::unique_ptr<Driver> driver;
  if (!a.driver.empty()) {
    // A bad driver choice is reported before any scene is loaded.
    driver = makeDriver(a.driver, error);
    if (!driver) throw UsageError(error);
  }
  // The scene file is looked up for missions and modes too, not just for --scene.
  std::string scene = startScene(a);
  if (!engine::Resources::findAsset("scenes/" + scene + ".json"))
    throw UsageError("scene \"" + scene + "\" not found");
  // Every race played is kept in the replays folder, as `race` keeps its one.
  PlayRecorder recorder;
  BoardSession& boards = BoardSession::start();
  // The callback refers to the board session, so the recorder must be stopped before that session
  // shuts down.
  recorder.onRaceKept = [&boards](const Replay& run) { boards.submit(run); };
  // The engine is given the address of a local object, so it must be removed again before this
  // function returns.
  eng.addModule(&recorder);
  engine::SceneManager::loadScene(scene);
  if (driver) {
    eng.addModule(driver.get());
    driver->begin();
  }
  // Taken after the scene load, so both time limits below count from the start of play.
  const double start = engine::Time::unscaledTime();
  // Starts empty, so the first scene is logged after the first frame.
  std::string lastScene;
  while (!eng.quitRequested()) {
    // The two recorder calls belong around each frame. The time and driver checks come after the
    // second, so they do not leave a frame half recorded.
    recorder.beforeFrame();
    eng.runFrame();
    recorder.afterFrame();
    if (engine::SceneManager::activeSceneName() != lastScene) {
      lastScene = engine::SceneManager::activeSceneName();
      engine::log::info("scene: " + lastScene);
    }
    if (driver && driver->finished()) break;
    if (a.maxSeconds > 0 && engine::Time::unscaledTime() - start >= a.maxSeconds) break;
    // With no window to close, no driver to finish and no limit given, a headless run would have
    // no natural end, so it stops after 600 s.
    if (headless && !driver && a.maxSeconds <= 0 && engine::Time::unscaledTime() - start >= 600)
      break;
  }
  if (driver) {
    driver->end();
    eng.removeModule(driver.get());
  }
  const double played = engine::Time::unscaledTime() - start;
  // The order matters from here: the recorder stops while the board session it submits to still
  // exists, and is detached before the engine is reset.
  recorder.stop();
  eng.removeModule(&recorder);
  BoardSession::shutdown();
  online.reset();
  if (!a.screenshot.empty() && !platform->screenshotWritten())
    engine::log::error("no screenshot was taken (it needs a window and --at within the run)");
  eng.reset();
  if (headless)
    std::printf("played %.1f s; last scene %s; total stars %d\n", played, lastScene.c_str(),
                PlayerModel::instance().getTotalStars());
}

void addPlayCommand(CLI::App& root) {
  auto* play = root.add_subcommand("play", "Play the game (a window; --headless runs without one)");
  addGlobalOptions(*play);
  PlayArgs& a = args();
  play->add_flag("--headless", a.headless, "Run without a window (virtual clock)");
  auto* scene =
      play->add_option("--scene", a.scene, "Start in this scene instead of the first one");
  auto* car = play->add_option("--car", a.car, "Start the mission of this car (with --level)");
  play->add_option("--level", a.level, "Mission index 0..5 (with --car)")->check(wholeNumber(0, 5));
  auto* mode = play->add_option("--mode", a.mode, "Start a free drive or the online race")
                   ->check(CLI::IsMember({"sport", "city", "online"}));
  // These three exclude each other at parse time. --level is not covered here; startScene refuses
  // it without --car.
  scene->excludes(car)->excludes(mode);
  car->excludes(mode);
  play->add_option("--driver", a.driver, "script:FILE plays a timeline of taps, presses and tilts");
  play->add_option("--max-seconds", a.maxSeconds, "Stop after this many seconds")
      ->check(finiteNumber(0, kMaxSeconds, false));
  // The function passed to each runs only for a value given on the command line, so the default
  // size leaves windowGiven false.
  play->add_option("--window", a.window,
                   "Window size WIDTHxHEIGHT (default: the size last chosen in the options)")
      ->capture_default_str()
      ->each([](const std::string&) { args().windowGiven = true; });
  play->add_option("--server", a.server, "Online room server HOST:PORT");
  play->add_option("--screenshot", a.screenshot, "Save the window's frame as a PNG (with --at)");
  play->add_option("--at", a.screenshotAt, "Seconds after the start for --screenshot")
      ->check(finiteNumber(0, kMaxSeconds, true));
  play->callback(runPlay);
}

}  // namespace velmorine::app
