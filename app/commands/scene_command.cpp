/*
 * Loads a scene or template document into the shared engine, headless, and turns the result into a
 * text summary and a list of problems. checkSceneFile parses the file, lets SceneLoader build the
 * objects while a LogCapture collects what is logged, then counts the live components by class
 * name. If a scene holds a GamePlayController, checkRaceScene also looks up the names and tags of
 * a race. Problems are collected, not thrown: the command's callback prints them first and then
 * raises one UsageError. The callback registers the game components before the check, which relies
 * on them.
 */
#include "commands/scene_command.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "app_context.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/file_reader.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/driving/session/game_play_controller.hpp"
#include "velmorine/game/register_game.hpp"

namespace velmorine::app {
namespace {

// Each name is appended to "Levels" to find a car's missions, as in "LevelsSaleen". The order here
// is the order in the summary line.
constexpr const char* kCars[] = {"Lamborghini", "Audi",  "Chevrolet", "Saleen", "Nissan",
                                 "Mustang",     "Acura", "Aston",     "Ferrari"};

// With duplicate names the first live object in the scene's list wins. The caller does not own the
// result; null means no match.
engine::GameObject* findAny(const engine::Scene& scene, const std::string& name) {
  for (auto& o : scene.objects())
    if (!o->isDestroyed() && o->name() == name) return o.get();
  return nullptr;
}

// The names and tags a race scene must carry (the spawner, the cameras, the display).
void checkRaceScene(const engine::Scene& scene, SceneCheck& check, std::string& out) {
  // Records a failed condition and carries on, so one run can list several gaps.
  auto need = [&](bool ok, const std::string& what) {
    if (!ok) check.problems.push_back("race scene: " + what);
  };
  engine::GameObject* holder = findAny(scene, "FreeModeStartPositionHolder");
  need(holder && holder->transform().childCount() >= 3,
       "\"FreeModeStartPositionHolder\" with at least three starts");
  need(findAny(scene, "UICamera") != nullptr, "an object named \"UICamera\"");
  bool mainCamera = false;
  for (auto& o : scene.objects()) mainCamera |= !o->isDestroyed() && o->compareTag("MainCamera");
  need(mainCamera, "an object tagged \"MainCamera\"");
  bool gyroscope = false;
  for (auto& o : scene.objects())
    if (!o->isDestroyed())
      if (auto* controller = o->getComponent<GamePlayController>())
        gyroscope |= controller->gyroscope.get() != nullptr;
  need(gyroscope, "a GamePlayController whose \"gyroscope\" names the tilt hint object");
  int missions = 0;
  std::string holders;
  for (const char* car : kCars) {
    engine::GameObject* levels = findAny(scene, std::string("Levels") + car);
    // A car without a "Levels" object is skipped and is no problem; one whose object has no child
    // is reported.
    if (!levels) continue;
    if (levels->transform().childCount() == 0) {
      check.problems.push_back(std::string("race scene: \"Levels") + car +
                               "\" has no mission holder");
      continue;
    }
    // The first child is taken as the mission holder and its children as the missions. Six for
    // Audi and five for Saleen give 11 missions and the text "Audi 6, Saleen 5".
    engine::Transform* first = levels->transform().child(0);
    int n = first->childCount();
    missions += n;
    holders += std::string(holders.empty() ? "" : ", ") + car + " " + std::to_string(n);
    for (int i = 0; i < n; ++i) {
      engine::Transform* m = first->child(i);
      bool start = false;
      for (auto& o : scene.objects())
        if (!o->isDestroyed() && o->compareTag("StartPosition") && o->transform().isChildOf(*m))
          start = true;
      if (!start)
        check.problems.push_back(std::string("race scene: mission \"Levels") + car + "/" +
                                 first->gameObject().name() + "/" + m->gameObject().name() +
                                 "\" has no start tagged \"StartPosition\"");
    }
  }
  out += "  race scene: " + std::to_string(missions) + " missions (" + holders + ")\n";
}

}  // namespace

// An unreadable file or bad JSON returns early with `ok` still false, before the engine is
// touched. Later findings add up in `problems`, which decides `ok` at the end.
SceneCheck checkSceneFile(const std::string& file) {
  SceneCheck check;
  std::string problem;
  auto text = engine::readFileLimited(file, engine::SceneLoader::kMaxFileBytes, problem);
  if (!text) {
    check.problems.push_back(file + ": " + problem);
    return check;
  }
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded()) {
    check.problems.push_back(file + ": not JSON");
    return check;
  }
  // A template is one object: check it as a scene holding that object (built from memory; no
  // file is written).
  const bool isTemplate = doc.is_object() && !doc.contains("objects");
  // {"name": "Tree"} becomes {"objects": [{"name": "Tree"}]}. A document that is not an object,
  // such as an array, goes to the loader unwrapped.
  if (isTemplate) doc = nlohmann::json{{"objects", nlohmann::json::array({std::move(doc)})}};

  engine::Engine& e = engine::Engine::instance();
  e.reset();
  e.setHeadless(true);
  // Must exist before the load: the logged errors become the problem lines, while the report
  // supplies the counts and the found flag.
  engine::LogCapture logs;
  engine::LoadReport report = engine::SceneLoader::loadSceneDocument(doc, file, e.activeScene());
  for (const engine::LogEntry& entry : logs.entries())
    if (entry.level == engine::LogLevel::Error) check.problems.push_back(entry.message);
  if (!report.found && check.problems.empty())
    check.problems.push_back(file + ": not a scene or template");

  std::map<std::string, int> types;
  bool raceScene = false;
  for (auto& o : e.activeScene().objects()) {
    if (o->isDestroyed()) continue;
    for (auto& c : o->components()) {
      if (c->isDestroyed()) continue;
      // The class name without its namespace (the registered name is the class name).
      int status = 0;
      // Through a reference to a polymorphic class, typeid gives the component's actual class, not
      // the base.
      const engine::Component& component = *c;
      char* demangled = abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status);
      std::string name = status == 0 && demangled ? demangled : typeid(component).name();
      // The demangled text is allocated with malloc and already copied into `name`; freeing null
      // after a failure is harmless.
      std::free(demangled);
      // Keeps what follows the last "::", so velmorine::GamePlayController counts as
      // GamePlayController.
      std::string shortName =
          name.substr(name.rfind("::") == std::string::npos ? 0 : name.rfind("::") + 2);
      if (shortName.empty()) shortName = name;
      raceScene |= shortName == "GamePlayController";
      ++types[shortName];
    }
  }

  std::string& out = check.output;
  out = file + ": " + (isTemplate ? "template" : "scene") + ", " + std::to_string(report.objects) +
        " objects, " + std::to_string(report.components) + " components, " +
        std::to_string(report.errors) + " errors\n";
  for (auto& [type, count] : types) out += "  " + type + " x" + std::to_string(count) + "\n";
  // Reads live objects of the active scene, so it has to run before the reset below.
  if (raceScene && !isTemplate) checkRaceScene(e.activeScene(), check, out);
  e.reset();
  check.ok = check.problems.empty();
  return check;
}

void addSceneCommand(CLI::App& root) {
  auto* scene = root.add_subcommand("scene", "Check a scene or template file");
  addGlobalOptions(*scene);
  static std::string file;
  scene->add_option("--check", file, "The scene or template file to load")->required();
  scene->callback([] {
    startServices(true, StoreUse::Optional);
    registerGameComponents();
    engine::SceneLoader::setRootFilter(nullptr);  // a check builds every car's missions
    SceneCheck check = checkSceneFile(file);
    std::fputs(check.output.c_str(), stdout);
    for (const std::string& p : check.problems) std::printf("error: %s\n", p.c_str());
    std::fflush(stdout);
    if (!check.ok)
      throw UsageError(file + ": " + std::to_string(check.problems.size()) + " problem(s)");
  });
}

}  // namespace velmorine::app
