/*
 * Plays a recorded race back and reports the outcome. The callback applies the directory options,
 * registers the components, reads the file and, for a free drive, rebuilds the level record before
 * it hands both to the playback. The summary goes to stdout first and the verdict to stderr after
 * it. A file that cannot be read or played ends in a UsageError, and a failed --verify ends the
 * process with status 1.
 */
#include "commands/replay_command.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app_context.hpp"
#include "engine/core/engine.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "velmorine/driving/replay/replay_runner.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/ui/menu/menu_page_manager.hpp"

namespace velmorine::app {
namespace {

struct ReplayArgs {
  std::string file;
  bool json = false;
  bool window = false;
  bool verify = false;
  // Stays empty unless --expect-time is given, so a time of 0 can still be told apart from no
  // expectation.
  std::optional<double> expectTime;
};

}  // namespace

void addReplayCommand(CLI::App& root) {
  static ReplayArgs args;
  auto* cmd = root.add_subcommand("replay", "Play a recorded race back exactly and sum it up");
  addGlobalOptions(*cmd);
  cmd->add_option("file", args.file, "The replay file (replays/ in the data directory)")
      ->required();
  cmd->add_flag("--json", args.json, "Print the summary as one JSON object on the last line");
  cmd->add_flag("--window", args.window, "Show the playback in a window, at the recorded pace");
  auto* verify = cmd->add_flag("--verify", args.verify,
                               "Exit 0 only when the playback gives the recorded result");
  cmd->add_option("--expect-time", args.expectTime,
                  "With --verify: the race clock the playback must end at, in seconds")
      ->needs(verify);
  cmd->callback([] {
    auto& o = globalOptions();
    // This command does not call startServices, so it applies the two directory options itself,
    // and only when they were given.
    if (!o.dataDir.empty()) engine::DataPaths::setDataDir(o.dataDir);
    if (!o.assetsDir.empty()) engine::DataPaths::setAssetsDir(o.assetsDir);
    engine::log::setQuiet(true);  // the playback runs on a scratch store; nothing of it is kept
    registerGameComponents();
    engine::registerVehicleComponents();

    std::string error;
    std::optional<Replay> replay = readReplayFile(args.file, error);
    if (!replay) throw UsageError(error);
    // Filled for the two free drives only. For every other game type it stays empty, and the
    // playback is told so by the empty optional.
    std::optional<Level> level;
    const auto type = static_cast<GameManager::GameType>(replay->header.gameType);
    if (type == GameManager::GameType::SPORT) level = MenuPageManager::sportLevel();
    if (type == GameManager::GameType::CITY) level = MenuPageManager::cityLevel();
    // A free drive's scene is drawn at random by the menu; the recording names it.
    if (level) level->scene = replay->header.levelScene;

    engine::PlatformOptions platform;
    platform.window = args.window;
    std::unique_ptr<engine::PlatformRun> run = engine::PlatformRun::start(platform);
    if (!run) throw std::runtime_error("the window cannot be opened");
    ReplayRun played = playReplay(*replay, level);
    // Ends the platform run before anything is printed or thrown. The std::exit below does not
    // unwind the stack, so a run still held here would not be destroyed on that path.
    run.reset();
    if (!played.ok) throw UsageError(args.file + ": " + played.error);
    if (args.json)
      std::printf("%s\n", played.summary.toJson().c_str());
    else
      std::printf("%s", played.summary.toText().c_str());
    // Stdout may be buffered while stderr is not; flushing here keeps the summary ahead of the
    // messages below when both go to the same place.
    std::fflush(stdout);
    if (args.verify) {
      // An empty string means that the playback matched; otherwise the text is the reason shown to
      // the user.
      const std::string why = playbackMismatch(played, replay->header, args.expectTime);
      if (!why.empty()) {
        std::fprintf(stderr, "velmorine: %s: %s\n", args.file.c_str(), why.c_str());
        std::exit(1);
      }
    } else if (!played.divergence.empty()) {
      // Without --verify a divergence is only reported: the callback returns normally and the exit
      // status is not changed here.
      std::fprintf(stderr, "velmorine: %s: the playback diverged: %s\n", args.file.c_str(),
                   played.divergence.c_str());
    }
  });
}

}  // namespace velmorine::app
