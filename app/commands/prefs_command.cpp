/*
 * Reads and changes the preference store from the command line. Each subcommand first starts the
 * services and then works on the store directly. When a value is set, the key decides its stored
 * type, not the look of the text. Bad input becomes a UsageError, while a store that fails to save
 * or clear raises a runtime_error with the store's own message.
 */
#include "commands/prefs_command.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app_context.hpp"
#include "engine/boards/board_names.hpp"
#include "engine/platform/preferences.hpp"

namespace velmorine::app {
namespace {

enum class Kind { Int, Float, Text };

// The game's keys and the kind each holds; any other key is stored as text.
Kind kindOf(const std::string& key) {
  // Names are matched exactly, including case. A number key missing from these lists would be
  // stored as text.
  static const char* intKeys[] = {
      "total_stars",  "player_first_run", "Level", "player_rating_done", "WindowWidth",
      "WindowHeight", "Fullscreen",       "ghost", "ghostBoard",         "boards"};
  static const char* floatKeys[] = {"MasterVolume", "MusicVolume", "EffectsVolume"};
  for (const char* k : intKeys)
    if (key == k) return Kind::Int;
  for (const char* k : floatKeys)
    if (key == k) return Kind::Float;
  // Searching backwards from position 0 can match only at the start: "level_stars_x" is a whole
  // number, "my_level_stars_x" is text.
  if (key.rfind("level_stars_", 0) == 0) return Kind::Int;
  return Kind::Text;
}

std::string show(const engine::PreferenceValue& v) {
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    char buf[32];
    // Six significant digits hide the rounding of a float: 0.7f prints as 0.7, not 0.699999988.
    std::snprintf(buf, sizeof buf, "%g", *f);
    return buf;
  }
  return std::get<std::string>(v);
}

// Quiet, because stdout carries the values. The store is required by default: a change kept only
// in memory would be lost when the command exits.
void requireServices() { startServices(true); }

struct PrefsArgs {
  std::string key, value;
};

}  // namespace

void addPrefsCommand(CLI::App& root) {
  auto* prefs = root.add_subcommand("prefs", "Read and change the stored progress and settings");
  addGlobalOptions(*prefs);
  prefs->require_subcommand(1);
  // get and set bind the same key member, which works because exactly one subcommand runs.
  static PrefsArgs args;

  auto* list = prefs->add_subcommand("list", "Print every stored key and value");
  list->callback([] {
    requireServices();
    for (auto& [k, v] : engine::Preferences::store().all())
      std::printf("%s=%s\n", k.c_str(), show(v).c_str());
  });

  auto* get = prefs->add_subcommand("get", "Print the value stored under KEY");
  get->add_option("KEY", args.key)->required();
  get->callback([] {
    requireServices();
    auto v = engine::Preferences::store().get(args.key);
    if (!v) throw UsageError("no value stored under \"" + args.key + "\"");
    std::printf("%s\n", show(*v).c_str());
  });

  auto* set = prefs->add_subcommand(
      "set", "Store VALUE under KEY (as a number for the game's number keys)");
  set->add_option("KEY", args.key)->required();
  set->add_option("VALUE", args.value)->required();
  set->callback([] {
    requireServices();
    bool ok;
    if (kindOf(args.key) == Kind::Int) {
      int n = 0;
      const char* end = args.value.data() + args.value.size();
      // from_chars skips no spaces and stops at the first character that does not fit, so "12x"
      // leaves ptr at the x and is refused. A number too large for int is reported through ec.
      auto [ptr, ec] = std::from_chars(args.value.data(), end, n);
      if (ec != std::errc() || ptr != end)
        throw UsageError("\"" + args.key + "\" holds a whole number; \"" + args.value +
                         "\" is not one");
      ok = engine::Preferences::store().set(args.key, n);
    } else if (kindOf(args.key) == Kind::Float) {
      std::size_t used = 0;
      float f = 0;
      try {
        f = std::stof(args.value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // Trailing text is refused, as "0.5x" uses 3 of its 4 characters. stof also accepts "inf"
      // and "nan", hence the finite test.
      if (used != args.value.size() || !std::isfinite(f))
        throw UsageError("\"" + args.key + "\" holds a number; \"" + args.value + "\" is not one");
      ok = engine::Preferences::store().set(args.key, f);
    } else {
      // The name is checked before it is stored, so a refused one leaves the old value in place.
      if (args.key == "playerName")
        if (std::string why = engine::playerNameProblem(args.value); !why.empty())
          throw UsageError("\"" + args.value + "\" is not a player name: " + why);
      ok = engine::Preferences::store().set(args.key, args.value);
    }
    if (!ok)
      throw std::runtime_error("the preference store could not save \"" + args.key +
                               "\": " + engine::Preferences::store().lastError());
  });

  auto* reset = prefs->add_subcommand("reset", "Delete every stored key");
  // Lets the global options follow the subcommand's name as well as prefs itself.
  for (auto* sub : {list, get, set, reset}) addGlobalOptions(*sub);
  reset->callback([] {
    requireServices();
    if (!engine::Preferences::store().clear())
      throw std::runtime_error("the preference store could not be cleared: " +
                               engine::Preferences::store().lastError());
  });
}

}  // namespace velmorine::app
