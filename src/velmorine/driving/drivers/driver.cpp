/*
 * Turns a driver choice such as "script:run.ndjson" into a driver object. The text is split at the
 * first colon, the name is looked up in a list of entries, and the matching factory receives the
 * rest. registerDriver, makeDriver and driverNames share this one list. A module's driver has to
 * be registered before a choice names it.
 */
#include "velmorine/driving/drivers/driver.hpp"

#include <algorithm>
#include <utility>

#include "velmorine/driving/drivers/scripted_driver.hpp"
#include "velmorine/driving/replay/replay_driver.hpp"

namespace velmorine {
namespace {

// The idle driver touches nothing: the car stands on the grid.
class IdleDriver : public Driver {};

struct Entry {
  std::string name;
  DriverFactory factory;
};

std::vector<Entry>& entries() {
  // Built on the first call, so a registration made during static initialisation elsewhere still
  // finds the built-in entries in place, whatever the initialisation order.
  static std::vector<Entry> list = [] {
    std::vector<Entry> l;
    l.push_back({"idle", [](std::string_view arg, std::string& error) -> std::unique_ptr<Driver> {
                   if (!arg.empty()) {
                     error = "the idle driver takes no argument";
                     return nullptr;
                   }
                   return std::make_unique<IdleDriver>();
                 }});
    l.push_back({"script", [](std::string_view arg, std::string& error) -> std::unique_ptr<Driver> {
                   if (arg.empty()) {
                     error = "the script driver needs a file: script:FILE";
                     return nullptr;
                   }
                   return ScriptedDriver::fromFile(std::string(arg), error);
                 }});
    l.push_back({"replay", [](std::string_view arg, std::string& error) -> std::unique_ptr<Driver> {
                   if (arg.empty()) {
                     error = "the replay driver needs a file: replay:FILE";
                     return nullptr;
                   }
                   return ReplayDriver::fromFile(std::string(arg), error);
                 }});
    return l;
  }();
  return list;
}

}  // namespace

void registerDriver(std::string name, DriverFactory factory) {
  auto& list = entries();
  auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.name == name; });
  // An existing name keeps its place in the list and only its factory changes, so names stay
  // unique and registering "idle" replaces the built-in one.
  if (it != list.end())
    it->factory = std::move(factory);
  else
    list.push_back({std::move(name), std::move(factory)});
}

std::unique_ptr<Driver> makeDriver(std::string_view choice, std::string& error) {
  // Only the first colon splits the choice: "replay:a:b" gives the name "replay" and the argument
  // "a:b". Without a colon the name is the whole text, so "script" and "script:" both reach the
  // factory with an empty argument.
  const auto colon = choice.find(':');
  const std::string_view name = choice.substr(0, colon);
  const std::string_view argument = colon == std::string_view::npos ? "" : choice.substr(colon + 1);
  for (const Entry& e : entries()) {
    if (e.name != name) continue;
    // The factory writes to a local string, so `error` changes only on failure, and a factory that
    // returns null without a reason still yields a message.
    std::string problem;
    auto driver = e.factory(argument, problem);
    if (!driver) error = problem.empty() ? "driver \"" + std::string(name) + "\" failed" : problem;
    return driver;
  }
  std::string known;
  for (const Entry& e : entries()) known += (known.empty() ? "" : ", ") + e.name;
  error = "unknown driver \"" + std::string(name) + "\" (known: " + known + ")";
  return nullptr;
}

std::vector<std::string> driverNames() {
  std::vector<std::string> names;
  for (const Entry& e : entries()) names.push_back(e.name);
  return names;
}

}  // namespace velmorine
