/*
 * Measures the catalogue's missions and cars and reports the figures as a table or as JSON. Scenes
 * are surveyed and cars proved in this process; then each mission is played by several drivers in
 * child processes, whose last output lines are filed back under their mission and driver. Both
 * output forms come from one JSON report, so the table is only a rendering of it. A failed survey
 * becomes an error in its mission's entry, while a failed proving or race ends the command with no
 * report.
 */
#include "commands/missions_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app_context.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/resources.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "missions/child_runs.hpp"
#include "number_checks.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/driving/autopilot/autopilot_driver.hpp"
#include "velmorine/driving/autopilot/car_proving.hpp"
#include "velmorine/driving/autopilot/mission_survey.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine::app {
namespace {

using nlohmann::json;

// The loose ground beside the roads of the scenes.
constexpr const char* kLooseGround[] = {"grass", "sand", "snow"};

// A level of -1 means every level, and jobs of 0 means one race per core. The casual skill is kept
// twice: the number goes into the report, and the text is passed on as typed to the child's driver
// choice.
struct Options {
  bool json = false;
  int jobs = 0;
  float casual = 0.7f;
  std::string casualText = "0.7";
  std::string car;
  int level = -1;
};

// The drivers every mission is played with: name in the report, driver choice, and the longest
// run in a mission with a clock and in one without (where a fixed input never ends the race).
struct Run {
  // Also the key under which the report and the table find the run, so "idle", "gas", "expert" and
  // "casual" must match the names used there.
  const char* name;
  std::string driver;
  double timedSeconds, untimedSeconds;
};

struct Mission {
  std::string car;
  Level level{0, "", "", ""};
  MissionSurvey survey;
  std::map<std::string, json> results;  // by run name: the race summary
};

// The top speed must be in metres per second, because the report divides a route's metres per
// second by it.
struct Car {
  float topSpeed = 0, coastLoss = 0;
  std::map<std::string, float> offRoad;  // top speed by loose ground
};

// Vehicle ids are walked from 0 to the first one without a vehicle, so a gap in the ids would end
// the list early. Filters on car and level only skip entries. Each level is copied into its
// mission, which therefore does not depend on the group chosen later.
std::vector<Mission> catalogue(const Options& o) {
  std::vector<Mission> out;
  for (int id = 0;; ++id) {
    const Vehicle* car = Vehicles::instance().getByIndex(id);
    if (!car) break;
    if (!o.car.empty() && car->name != o.car) continue;
    // Level indexes are looked up within the chosen group, so this must come before the loop for
    // every car.
    Levels::instance().setGroup(car->name);
    for (int l = 0; l < 6; ++l) {
      if (o.level >= 0 && l != o.level) continue;
      if (const Level* level = Levels::instance().getByIndex(l))
        out.push_back({car->name, *level, {}, {}});
    }
  }
  return out;
}

// Loads each mission's scene as a race would and reads its content.
void survey(std::vector<Mission>& missions) {
  for (Mission& m : missions) {
    // A reset engine holds a fresh GameManager: the choice of race is made after it.
    engine::Engine::instance().reset();
    engine::Engine::instance().setHeadless(true);
    Registry::setSelectedVehicle(m.car);
    Levels::instance().setGroup(m.car);
    GameManager& game = GameManager::instance();
    game.gameType = GameManager::GameType::NONE;
    game.setCurrentLevel(m.level.id);
    engine::SceneManager::loadScene(m.level.scene);
    // Reads the scene loaded just above, so it has to run before the next reset.
    m.survey = surveyMission(m.car, m.level);
  }
  engine::Engine::instance().reset();
}

// Takes the last line that is not blank, so anything the child printed earlier is ignored. For
// "a\n{}\n" the last character that is no newline is at 3 and the newline before it at 1, so the
// two characters from 2 are parsed. Empty output, broken JSON or a value that is not an object
// gives nullopt.
std::optional<json> lastJsonLine(const std::string& out) {
  std::size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return std::nullopt;
  std::size_t start = out.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  // The final false turns parse exceptions off; a syntax error comes back as a discarded value
  // instead.
  json j = json::parse(out.substr(start, end - start + 1), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// A missing or non-numeric member reads as 0, so a summary that lacks one still gives an entry.
double number(const json& j, const char* key) {
  return j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0.0;
}

std::string text(const json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

// Decides which of a run's two time limits applies, and whether the report shows a needed count
// and clock figures.
bool timed(const Level& l) { return l.gameType == "lap" || l.gameType == "checkpoints"; }

json raceEntry(const Mission& m, const json& r) {
  json e = {{"result", text(r, "result")},
            {"stars", int(number(r, "stars"))},
            {"raceSeconds", number(r, "raceSeconds")}};
  if (timed(m.level)) {
    e["progress"] = text(r, "checkPointInfo");
    e["timeLeft"] = number(r, "timerTime");
    // The clock ran from the scene's start: what it shows plus what it ran is all it was given.
    e["timeGiven"] = number(r, "timerTime") + number(r, "raceSeconds");
  }
  return e;
}

json report(const std::vector<Mission>& missions, const std::map<std::string, Car>& cars,
            const Options& o, std::uint64_t seed) {
  json out;
  out["seed"] = seed;
  out["casualSkill"] = o.casual;
  json carList = json::object();
  for (const auto& [name, c] : cars)
    carList[name] = {
        {"topSpeed", c.topSpeed}, {"offRoadTopSpeed", c.offRoad}, {"coastLossFrom30", c.coastLoss}};
  out["cars"] = carList;
  json list = json::array();
  for (const Mission& m : missions) {
    // Throws if the car was not proved; the command proves every listed car before it calls this.
    const float top = cars.at(m.car).topSpeed;
    json e = {{"car", m.car},
              {"level", m.level.id},
              {"type", m.level.gameType},
              {"scene", m.level.scene},
              {"topSpeed", top}};
    if (timed(m.level)) e["needed"] = m.level.neededCheckpointsCount;
    // Without a survey the entry has no route length and no needs. The race results are still
    // added below.
    if (!m.survey.ok) {
      e["error"] = m.survey.error;
    } else {
      e["routeLength"] = m.survey.routeLength;
      if (m.level.gameType == "checkpoints") e["checkpointBonus"] = m.survey.checkpointBonus;
      json needs = json::object();
      for (int stars = 1; stars <= 3; ++stars) {
        const auto& seconds = m.survey.secondsFor[stars];
        // The average speed needed, as a share of the top speed: 3000 m in 100 s is 30 m/s, which
        // for a car with a top speed of 40 gives 0.75. A missing or zero time gives null, and the
        // zero test also avoids a division by zero.
        needs[std::to_string(stars)] =
            seconds && *seconds > 0 ? json(m.survey.routeLength / *seconds / top) : json(nullptr);
      }
      e["needs"] = needs;
    }
    for (const auto& [run, r] : m.results) e[run] = raceEntry(m, r);
    // The idle run touches no controls, so the distance it reports at the start is the car's own
    // drift.
    if (m.results.count("idle")) e["startDrift"] = number(m.results.at("idle"), "startOdometer");
    list.push_back(e);
  }
  out["missions"] = list;
  return out;
}

// Both forms are four characters wide to keep the columns straight: 0.75 gives " 75%", and null
// gives a dash after three spaces.
std::string percent(const json& v) {
  if (!v.is_number()) return "   -";
  char b[16];
  std::snprintf(b, sizeof b, "%3.0f%%", v.get<double>() * 100);
  return b;
}

// A win shows its stars and time, such as "win 3*  45.2s"; any other result shows its name, padded
// to 14 characters. A missing entry shows as "?".
std::string outcome(const json& e) {
  if (!e.is_object()) return "?";
  const std::string r = e.value("result", "?");
  char b[48];
  if (r == "win")
    std::snprintf(b, sizeof b, "win %d* %5.1fs", e.value("stars", 0), e.value("raceSeconds", 0.0));
  else
    std::snprintf(b, sizeof b, "%-14s", r.c_str());
  return b;
}

// Works from the report alone. Members that an entry lacks take defaults, so a mission whose
// survey failed shows a route of 0 m and dashes for its stars.
void printTable(const json& r) {
  std::printf("%-14s %-11s %-9s %7s %5s %5s %5s  %-14s %-14s %-6s %-6s %5s\n", "mission", "type",
              "scene", "route", "3*", "2*", "1*", "skill 1", "casual", "gas", "idle", "drift");
  for (const json& m : r["missions"]) {
    char name[32];
    std::snprintf(name, sizeof name, "%s %d", m["car"].get<std::string>().c_str(),
                  m["level"].get<int>());
    const json needs = m.value("needs", json::object());
    std::printf(
        "%-14s %-11s %-9s %6.0fm %5s %5s %5s  %-14s %-14s %-6s %-6s %4.1fm\n", name,
        m["type"].get<std::string>().c_str(), m["scene"].get<std::string>().c_str(),
        m.value("routeLength", 0.0), percent(needs.value("3", json())).c_str(),
        percent(needs.value("2", json())).c_str(), percent(needs.value("1", json())).c_str(),
        outcome(m.value("expert", json())).c_str(), outcome(m.value("casual", json())).c_str(),
        m.value("gas", json::object()).value("result", "?").c_str(),
        m.value("idle", json::object()).value("result", "?").c_str(), m.value("startDrift", 0.0));
  }
  std::printf("\n%-12s %8s %8s %8s %8s %10s\n", "car", "road", "grass", "sand", "snow", "coasting");
  for (const auto& [name, c] : r["cars"].items()) {
    const json& off = c["offRoadTopSpeed"];
    std::printf("%-12s %6.1f/s %6.1f/s %6.1f/s %6.1f/s %6.2f m/s in 1 s from 30\n", name.c_str(),
                c["topSpeed"].get<double>(), off.value("grass", 0.0), off.value("sand", 0.0),
                off.value("snow", 0.0), c["coastLossFrom30"].get<double>());
  }
}

}  // namespace

void addMissionsCommand(CLI::App& root) {
  // Static because the options are bound to it here but written and read later, during parsing,
  // when this function has returned.
  static Options o;
  auto* cmd = root.add_subcommand(
      "missions", "Report what every mission asks and how the autopilot and simple drivers do");
  addGlobalOptions(*cmd);
  cmd->add_flag("--json", o.json, "Print the report as one JSON object");
  cmd->add_option("--jobs", o.jobs, "Races run at once (default: the machine's cores)")
      ->check(wholeNumber(1, 256));
  cmd->add_option("--casual", o.casualText, "Skill of the casual autopilot, in (0, 1]")
      ->capture_default_str();
  cmd->add_option("--car", o.car, "Only this car's missions");
  cmd->add_option("--level", o.level, "Only this level of each car (0..5)")
      ->check(wholeNumber(0, 5));
  cmd->callback([] {
    std::string problem;
    const auto casual = AutopilotDriver::parseSkill(o.casualText, problem);
    if (!casual) throw UsageError("--casual: " + problem);
    o.casual = *casual;
    if (!o.car.empty() && !Vehicles::instance().getByName(o.car))
      throw UsageError("unknown car \"" + o.car + "\"");
    const std::string self = selfExecutable();
    if (self.empty()) throw std::runtime_error("cannot find this program to run races");

    auto& g = globalOptions();
    // startServices is not called in this command, so the assets directory has to be applied here.
    if (!g.assetsDir.empty()) engine::DataPaths::setAssetsDir(g.assetsDir);
    // Keeps log lines out of stdout, where the report goes.
    engine::log::setQuiet(true);
    // A store in memory keeps the surveys and provings away from the player's stored progress.
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    registerGameComponents();
    engine::registerVehicleComponents();
    // A fixed default makes reports comparable from run to run; each child is given the same
    // value.
    const std::uint64_t seed = g.seed.value_or(7);

    std::vector<Mission> missions = catalogue(o);
    survey(missions);
    std::map<std::string, Car> cars;
    for (const Mission& m : missions) {
      // A car has up to six missions but is proved only once, at the first of them.
      if (cars.count(m.car)) continue;
      const CarProving road = proveCar(m.car, "road");
      if (!road.ok) throw std::runtime_error(road.error);
      Car& c = cars[m.car];
      c.topSpeed = road.topSpeed;
      c.coastLoss = road.coastLoss;
      for (const char* ground : kLooseGround) {
        const CarProving loose = proveCar(m.car, ground);
        if (!loose.ok) throw std::runtime_error(loose.error);
        c.offRoad[ground] = loose.topSpeed;
      }
    }

    // Every race in its own child process and data directory.
    const auto tmp =
        std::filesystem::temp_directory_path() / ("velmorine-missions-" + std::to_string(getpid()));
    // The process id in the name keeps two reports running at the same time apart.
    std::filesystem::create_directories(tmp);
    const auto gas = tmp / "gas.ndjson";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before a child reads it. It holds one press and no release.
    std::ofstream(gas) << "{\"t\":0.5,\"press\":\"GasPedal\"}\n";
    // Without a clock, a car held still cannot reach a finish (its start drift says it stays
    // put), and holding only the gas leaves every course at its first bend: by 120 s such a car
    // is kilometres off the road. With a clock, every run goes on until the clock runs out.
    const std::vector<Run> runs = {{"expert", "autopilot", 900, 900},
                                   {"casual", "autopilot:" + o.casualText, 900, 900},
                                   {"gas", "script:" + gas.string(), 300, 120},
                                   {"idle", "idle", 300, 30}};
    std::vector<ChildRun> children;
    // Runs parallel to children: entry k names the mission and the run that child k played. With
    // four runs per mission, child 5 is the casual run of mission 1. The pointers lead into runs,
    // which must not change while they are in use.
    std::vector<std::pair<std::size_t, const Run*>> owner;
    for (std::size_t i = 0; i < missions.size(); ++i)
      for (const Run& run : runs) {
        // The number of children so far is this child's own index, so no two share a directory.
        const auto dir = tmp / std::to_string(children.size());
        // The failure message below picks the car, level and driver out of positions 3, 5 and 7,
        // so keep that order when adding arguments.
        std::vector<std::string> argv = {
            self,
            "race",
            "--car",
            missions[i].car,
            "--level",
            std::to_string(missions[i].level.id),
            "--driver",
            run.driver,
            "--max-seconds",
            std::to_string(timed(missions[i].level) ? run.timedSeconds : run.untimedSeconds),
            "--seed",
            std::to_string(seed),
            "--data-dir",
            dir.string(),
            "--json"};
        if (!g.assetsDir.empty()) argv.insert(argv.end(), {"--assets", g.assetsDir});
        // The status starts at -1, so a child whose status is never set counts as failed below.
        children.push_back({std::move(argv), "", -1});
        owner.push_back({i, &run});
      }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    const int jobs = o.jobs > 0 ? o.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    runChildren(children, jobs);
    std::error_code ec;
    // The children's output is already in memory, so their directories can go before it is
    // checked, and they are gone too when a failed race throws. With the error code, a cleanup
    // that fails does not cost the report.
    std::filesystem::remove_all(tmp, ec);
    for (std::size_t k = 0; k < children.size(); ++k) {
      const auto summary = lastJsonLine(children[k].out);
      // One failed race ends the whole report, because a partial one would show gaps as results.
      if (children[k].status != 0 || !summary)
        throw std::runtime_error("the race \"" + children[k].argv[7] + "\" of " +
                                 children[k].argv[3] + " level " + children[k].argv[5] +
                                 " failed (exit " + std::to_string(children[k].status) + ")");
      missions[owner[k].first].results[owner[k].second->name] = *summary;
    }

    const json r = report(missions, cars, o, seed);
    if (o.json)
      std::printf("%s\n", r.dump(1).c_str());
    else
      printTable(r);
  });
}

}  // namespace velmorine::app
