/*
 * Runs one race from the choice of the car to its summary. runRace checks car, driver, level and
 * scene, loads the scene with the driver and, outside online races, a recorder attached to the
 * engine, and runs frames until the race, the driver, the engine or the time limit ends it. It
 * then commits the saved progress, fills the summary from the session and detaches both modules. A
 * failed check returns early with ok unset and the reason in error, though the car and level
 * selected by then stay selected.
 */
#include "velmorine/driving/session/race_runner.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/platform/random.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/driving/replay/race_recorder.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {
namespace {

constexpr double kStartSeconds = 5;  // the start the summary's startOdometer covers

// Null while the session has no player script, as in the frames before the car is spawned.
engine::GameObject* humanCar() {
  HumanPlayerScript* human = GameManager::instance().session().humanPlayerScript.get();
  return human ? &human->gameObject() : nullptr;
}

// "trace t=12.3 pos=(…) v=… steer=… throttle=… brake=… clock=… info=…"
void printTrace() {
  GameManager& game = GameManager::instance();
  HumanPlayerScript* human = game.session().humanPlayerScript.get();
  engine::VehicleController* car = human ? human->currentVehicleController() : nullptr;
  if (!car) {
    std::fprintf(stderr, "trace t=%.1f no car\n", engine::Time::time());
    return;
  }
  const engine::Vec3 p = car->transform().position();
  const engine::VehicleInput& in = car->input();
  std::fprintf(stderr,
               "trace t=%.1f pos=(%.1f, %.1f, %.1f) v=%.1f steer=%.2f throttle=%.2f brake=%.2f "
               "clock=%.1f info=%s\n",
               engine::Time::time(), p.x, p.y, p.z, car->forwardSpeed(), in.steering, in.throttle,
               in.brake, game.session().timerTime, game.session().checkPointInfo.c_str());
}

}  // namespace

RaceRun runRace(const RaceOptions& options) {
  RaceRun run;
  RaceSummary& s = run.summary;
  // The store counts failures over its whole life, so the count from before the run is kept to
  // tell this run's failures apart: 3 before and 3 after means saved, 4 after means not.
  const std::uint64_t failedWrites = engine::Preferences::store().stats().failedWrites;
  s.car = options.car;
  s.level = options.level;

  if (!Vehicles::instance().getByName(options.car)) {
    run.error = "unknown car \"" + options.car + "\"";
    return run;
  }
  std::string problem;
  // Owns a driver made here until the function returns. One passed in options stays the caller's
  // and has to outlive the call.
  std::unique_ptr<Driver> ownDriver;
  Driver* driver = options.driverInstance;
  if (!driver) {
    ownDriver = makeDriver(options.driver, problem);
    driver = ownDriver.get();
  }
  if (!driver) {
    run.error = problem;
    return run;
  }

  // The menu's way of starting a mission: the car's group, its level, the campaign game type.
  GameManager& game = GameManager::instance();
  Registry::setSelectedVehicle(options.car);
  // The group must be set before the level is looked up, as the index counts within the car's
  // group. With a levelOverride the index is not checked and only goes into the summary and the
  // recording.
  Levels::instance().setGroup(options.car);
  game.gameType = options.gameType;
  if (options.levelOverride) {
    game.setCurrentLevel(*options.levelOverride);
  } else {
    if (!Levels::instance().getByIndex(options.level)) {
      run.error = "level " + std::to_string(options.level) + " does not exist for " + options.car +
                  " (0..5)";
      return run;
    }
    game.setCurrentLevel(options.level);
  }
  const Level level = game.getCurrentLevel();
  s.scene = options.scene.empty() ? level.scene : options.scene;
  s.gameType = level.gameType;
  if (!engine::Resources::findAsset("scenes/" + s.scene + ".json")) {
    run.error = "scene \"" + s.scene + "\" not found";
    return run;
  }
  if (options.seed) engine::Random::seed(*options.seed);
  // Read after the optional seeding, so the summary names the seed in force even when the caller
  // gave none.
  s.seed = engine::Random::currentSeed();

  engine::Physics::install();
  KeyBindings::apply();  // the player's keys, in a window and for a timeline's keys
  engine::Engine& eng = engine::Engine::instance();
  // Drops events of earlier races in this process, so the summary lists only those of this run.
  engine::Analytics::clearCaptured();
  // Comes before the recorder starts, so whatever the driver sets up here is in place when the
  // recording begins.
  driver->beforeScene();
  RaceRecorder recorder;
  const bool record = options.gameType != GameManager::GameType::ONLINE;
  if (record) {
    // Starts before the scene is loaded, because objects waking in the scene already use the
    // clocks and the random source that a playback has to start from.
    recorder.start(options.car, options.level, static_cast<int>(options.gameType), s.scene,
                   level.scene);
    eng.addModule(&recorder);
  }
  engine::SceneManager::loadScene(s.scene);
  eng.addModule(driver);
  driver->begin();

  const double sceneStart = engine::Time::unscaledTime();
  bool havePosition = false;
  engine::Vec3 last;
  bool finished = false;
  // Due at once, so the first trace line follows the first frame.
  double nextTrace = engine::Time::time();
  while (true) {
    recorder.beforeFrame();
    eng.runFrame();
    recorder.afterFrame();
    if (options.traceEvery > 0 && engine::Time::time() >= nextTrace) {
      printTrace();
      // Counts from now, not from the time that was due, so a long frame causes no burst of lines:
      // with an interval of 1, a trace due at 10.0 but printed at 10.4 is followed by one at 11.4.
      nextTrace = engine::Time::time() + options.traceEvery;
    }
    if (engine::GameObject* car = humanCar()) {
      const engine::Vec3 p = car->transform().position();
      // The first position only sets the reference; otherwise the distance from the origin to the
      // start would count as driven.
      if (havePosition) s.odometer += (p - last).length();
      // Follows the odometer for the first five unscaled seconds after loading, the wait for the
      // spawn included, and then keeps its last value.
      if (engine::Time::unscaledTime() - sceneStart <= kStartSeconds) s.startOdometer = s.odometer;
      last = p;
      havePosition = true;
    }
    // Checked before the driver and the time limit, so a race that ends on a replay's last frame
    // still counts as finished. The other exits leave the result at its default.
    if (game.session().isGameFinished) {
      finished = true;
      break;
    }
    if (driver->finished() || eng.quitRequested()) break;
    // Tested after the frame, so at least one frame runs and the limit can be passed by part of a
    // frame.
    if (engine::Time::unscaledTime() - sceneStart >= options.maxSeconds) break;
  }

  s.realSeconds = engine::Time::unscaledTime() - sceneStart;
  // The run's writes are committed before its result is told; a win that could not be saved
  // says so in its information line.
  engine::Preferences::flush();
  // The write has to be done before it is reported and before failures are counted. gameInfo is
  // read further down so that it includes the report.
  game.session().progressWrite.wait();
  game.reportProgressSave();
  s.progressSaved = engine::Preferences::store().stats().failedWrites == failedWrites;
  const RaceSession& race = game.session();
  s.raceSeconds = engine::Time::time() - race.gameStartTime;
  s.timerTime = race.timerTime;
  s.checkPointInfo = race.checkPointInfo;
  s.gameInfo = race.gameInfo;
  if (finished) {
    s.result = race.isWin ? "win" : "loss";
    if (race.isWin) s.stars = race.levelStars();
  }
  s.events = engine::Analytics::captured();

  driver->end();
  eng.removeModule(driver);
  if (record) {
    // The engine holds a pointer to this local recorder, so it must be removed before the function
    // returns; a new early return after addModule would have to do the same.
    eng.removeModule(&recorder);
    // Stores the summary's own values in the replay, the ones playbackMismatch later compares to
    // the bit.
    run.replay = recorder.finish(s.result, s.stars, s.timerTime, s.raceSeconds);
  }
  run.ok = true;
  return run;
}

// nlohmann::json sorts object keys by name, so the output does not follow the order written here.
// dump throws if a string is not valid UTF-8.
std::string RaceSummary::toJson() const {
  nlohmann::json j = {{"car", car},
                      {"level", level},
                      {"scene", scene},
                      {"gameType", gameType},
                      {"seed", seed},
                      {"result", result},
                      {"stars", stars},
                      {"timerTime", timerTime},
                      {"raceSeconds", raceSeconds},
                      {"realSeconds", realSeconds},
                      {"odometer", odometer},
                      {"startOdometer", startOdometer},
                      {"checkPointInfo", checkPointInfo},
                      {"gameInfo", gameInfo},
                      {"events", events},
                      {"progressSaved", progressSaved}};
  return j.dump();
}

std::string RaceSummary::toText() const {
  // snprintf cuts off what does not fit, so very long names shorten the line but cannot overrun
  // the buffer. gameInfo is appended outside it and keeps its full length.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s level %d (%s, %s), seed %llu: %s", car.c_str(), level,
                gameType.c_str(), scene.c_str(), static_cast<unsigned long long>(seed),
                result.c_str());
  std::string text = buffer;
  if (result == "win") text += ", " + std::to_string(stars) + (stars == 1 ? " star" : " stars");
  std::snprintf(buffer, sizeof buffer,
                "\nclock %.2f s, race %.2f s, scene %.2f s, odometer %.1f m, progress \"%s\"\n",
                timerTime, raceSeconds, realSeconds, odometer, checkPointInfo.c_str());
  text += buffer;
  // Adds a line break only when gameInfo does not end in one, so no blank line appears.
  if (!gameInfo.empty()) text += gameInfo + (gameInfo.back() == '\n' ? "" : "\n");
  if (!progressSaved) text += "progress not saved\n";
  return text;
}

}  // namespace velmorine
