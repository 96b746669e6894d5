// velmorine: the game and its tools. See README.md for the commands.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app_context.hpp"
#include "commands/events_command.hpp"
#include "commands/gauge_command.hpp"
#include "commands/missions_command.hpp"
#include "commands/play_command.hpp"
#include "commands/prefs_command.hpp"
#include "commands/race_command.hpp"
#include "commands/replay_command.hpp"
#include "commands/scene_command.hpp"
#include "commands/serve_command.hpp"
#include "commands/terrain_command.hpp"
#include "commands/verify_command.hpp"
#include "engine/platform/log.hpp"

namespace {

// One line on stderr whatever the mode (quiet commands keep their log in the file only).
int fail(std::string message, int status) {
  if (auto nl = message.find('\n'); nl != std::string::npos) message.resize(nl);
  std::fprintf(stderr, "velmorine: %s\n", message.c_str());
  return status;
}

}  // namespace

// `velmorine --headless ...` means `velmorine play --headless ...`.
std::vector<char*> withPlayCommand(int argc, char** argv) {
  // The copy has no terminating null pointer, so the count has to come from its size, as main
  // does.
  std::vector<char*> args(argv, argv + argc);
  // Static, because the returned vector still points to it after this function ends.
  static char play[] = "play";
  if (argc > 1) {
    std::string first = argv[1];
    bool option = !first.empty() && first[0] == '-';
    bool own = first == "-h" || first == "--help" || first == "--help-all" || first == "--version";
    // A line starting with one of these is left as typed, since a subcommand may follow, as in
    // `--data-dir D serve`.
    bool global = first == "--data-dir" || first == "--assets" || first == "--seed";
    // `velmorine --headless` has argc 2 and becomes velmorine, play, --headless; `velmorine serve`
    // has no leading dash and passes unchanged.
    if (option && !own && !global) args.insert(args.begin() + 1, play);
  }
  return args;
}

int run(int argc, char** argv);

int main(int rawArgc, char** rawArgv) {
  int status = 1;
  try {
    std::vector<char*> args = withPlayCommand(rawArgc, rawArgv);
    status = run(static_cast<int>(args.size()), args.data());
  } catch (const std::exception& e) {
    status = fail(e.what(), 1);
  }
  // Runs after a failed command as well as a good one, in a try of its own, so a failure here is
  // still reported and turns even status 0 into 1.
  try {
    velmorine::app::stopServices();  // commits what is still queued for the store
  } catch (const std::exception& e) {
    status = fail(e.what(), 1);
  }
  return status;
}

// Returns 0 on success, 2 for a bad command line or value and 1 for other standard exceptions.
int run(int argc, char** argv) {
  CLI::App root{"Velmorine: nine cars, 54 missions, free drives and online lap races."};
  root.set_version_flag("--version", "velmorine " VELMORINE_VERSION);
  root.require_subcommand(0, 1);
  velmorine::app::addGlobalOptions(root);
  velmorine::app::addPlayCommand(root);
  velmorine::app::addRaceCommand(root);
  velmorine::app::addReplayCommand(root);
  velmorine::app::addServeCommand(root);
  velmorine::app::addVerifyCommand(root);
  velmorine::app::addTerrainCommand(root);
  velmorine::app::addPrefsCommand(root);
  velmorine::app::addEventsCommand(root);
  velmorine::app::addGaugeCommand(root);
  velmorine::app::addSceneCommand(root);
  velmorine::app::addMissionsCommand(root);

  try {
    root.parse(argc, argv);
    // `velmorine` alone plays the game.
    if (root.get_subcommands().empty()) velmorine::app::runPlay();
  } catch (const CLI::CallForHelp& e) {
    // The CallFor types derive from ParseError, so their handlers must come before its own, or a
    // help request would end with status 2. root.exit prints the requested text and returns 0.
    return root.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return root.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return root.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, whatever CLI11 would have printed.
    std::string what = e.what();
    // Cut here although fail cuts too: with the newline left in, fail would drop the hint appended
    // after it.
    if (auto nl = what.find('\n'); nl != std::string::npos) what.resize(nl);
    return fail(what + " (see velmorine --help)", 2);
  } catch (const velmorine::app::UsageError& e) {
    return fail(e.what(), 2);
  } catch (const std::exception& e) {
    // File only, because fail prints the same message on stderr.
    engine::log::writeToFileOnly(engine::LogLevel::Error, e.what());
    return fail(e.what(), 1);
  }
  return 0;
}
